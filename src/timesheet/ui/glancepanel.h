#pragma once

#include "core/ui/windowregistry.h"
#include "timesheet/glance.h"

#include <QWidget>

#include <optional>

class QLabel;
class QThread;
class QTimer;

namespace tabu::ui {

// Bars of the stored days: planned and worked hours of each day, oldest on the left.
class GlanceChart : public QWidget {
    Q_OBJECT
public:
    explicit GlanceChart(QWidget *parent = nullptr);
    void setDays(std::vector<timesheet::GlanceDay> days);
    const std::vector<timesheet::GlanceDay> &days() const { return days_; }
    QSize sizeHint() const override { return {420, 160}; }
    QSize minimumSizeHint() const override { return {200, 100}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::vector<timesheet::GlanceDay> days_;
};

class GlanceContext;

// The main window's glance at the selected department: today's figures and the stored
// days, read again when the selection changes and every minute. The figures are read on
// a thread of the panel's own over connections of its own, so the main window never
// waits for them: one read runs at a time, a newer selection makes the running read's
// result stale (only the latest selection is shown) and the clock's reads never queue
// up. Destroying the panel waits for the running read and closes the connections on
// the thread that opened them.
class GlancePanel : public QWidget, public DepartmentPanel {
    Q_OBJECT
public:
    GlancePanel(core::Session &session, Interaction &ui, QWidget *parent = nullptr);
    ~GlancePanel() override;

    QWidget *widget() override { return this; }
    void setDepartment(int department) override;
    // Reads the figures of the selected department again (after the running read, if any).
    void refresh();
    // Whether a read runs or waits.
    bool reading() const { return running_ || queued_; }

    int department() const { return department_; }
    const std::optional<timesheet::DepartmentGlance> &glance() const { return glance_; }
    // The text shown for a figure, by the figure's object name ("glancePlanned", ...).
    QString figureText(const QString &name) const;
    QString statusText() const;
    GlanceChart *chart() const { return chart_; }

    static constexpr int kRefreshMs = 60'000;

signals:
    // The figures of a department were put on the panel.
    void shown(int department);

private:
    struct Result;
    void startRead();
    void readDone(const Result &r);
    void showGlance(const timesheet::DepartmentGlance &g);
    void clearFigures();

    core::Session &s_;
    QThread *thread_ = nullptr;
    GlanceContext *context_ = nullptr; // lives on thread_
    quint64 selection_ = 0;            // counts department changes
    bool running_ = false, queued_ = false;
    int department_ = 0;
    std::optional<timesheet::DepartmentGlance> glance_;
    QLabel *status_ = nullptr;
    QLabel *lastCaption_ = nullptr;
    GlanceChart *chart_ = nullptr;
    QTimer *timer_ = nullptr;
};

} // namespace tabu::ui
