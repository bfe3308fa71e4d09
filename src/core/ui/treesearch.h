#pragma once

#include "base/interaction.h"
#include "core/ui/tffind.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;

namespace tabu::ui {

// The search in a department tree, one per window (each window remembers its own text).
// Nodes are numbered depth first as displayed, collapsed branches included, and a node
// matches when its text contains the remembered text, ignoring case (or, with
// Match::Prefix, when its text begins with it).
// - find(): the dialog "Найти", prefilled with the remembered text;
// - findFirst(): selects the first match from node 0; without a match nothing changes
//   and nothing is said;
// - findNext(): selects the first match after the selected node (from node 0 when none
//   is selected); without one it says "Поиск закончен!".
// findAction() (Ctrl+F) and findNextAction() (F3) are for the window's menu; their keys
// work anywhere in the tree's window. F3 before anything was searched opens the dialog.
class TreeSearch : public QObject {
    Q_OBJECT
public:
    // Asks for the text and the kind of search; TFFind::ask unless replaced.
    using Asker = std::function<TFFind::Answer(QWidget *parent, const QString &prefill)>;
    enum class Match {
        Contains,
        Prefix
    };

    TreeSearch(QTreeWidget *tree, Interaction &ui);

    // The remembered text, in upper case; empty before the first search.
    const QString &text() const { return text_; }

    QAction *findAction() const { return findAction_; }
    QAction *findNextAction() const { return findNextAction_; }

    void setAsker(Asker asker) { asker_ = std::move(asker); }
    void setMatch(Match match) { match_ = match; }

public slots:
    void find();
    // Remembers text and selects its first match; true when one was found.
    bool findFirst(const QString &text);
    // Selects the next match of the remembered text; true when one was found. Does
    // nothing while no text is remembered.
    bool findNext();

private:
    void findNextOrAsk();
    bool matches(const QTreeWidgetItem *node) const;

    QTreeWidget *tree_;
    QString text_;
    QAction *findAction_, *findNextAction_;
    Asker asker_;
    Match match_ = Match::Contains;
    Interaction &ui_;
};

} // namespace tabu::ui
