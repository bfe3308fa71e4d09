#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace tabu::ui {

// The progress window: a centred window that stays on top, with the caller's caption and
// one progress bar from 0 to 100 unless the caller sets the maximum. It does not block:
// the caller shows it with showNow(), advances it with step() while it works on the
// user-interface thread, and destroys it at the end.
//     TFProgress progress(QStringLiteral("Идет построение отчета ..."), rows.size(), this);
//     progress.showNow();
//     for (...) { ...; progress.step(); }
class TFProgress : public QWidget {
    Q_OBJECT
public:
    explicit TFProgress(const QString &caption = {}, int maximum = 100, QWidget *parent = nullptr);

    QString caption() const;
    void setCaption(const QString &caption);

    int maximum() const;
    // At least 1 (a bar without a range would only show that something is going on);
    // the position starts again at 0.
    void setMaximum(int maximum);
    int value() const;
    // Kept within 0..maximum.
    void setValue(int value);
    // Advances by n (1 by default) and repaints the bar when it moved.
    void step(int n = 1);

    // Shows the window centred over its parent (or the screen) and paints it now.
    void showNow();

    QProgressBar *bar() const { return bar_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *text_;
    QProgressBar *bar_;
};

} // namespace tabu::ui
