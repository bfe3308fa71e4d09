/*
 * Shows a read-only list of error lines and lets the user print it or save it to a text file.
 * Callers fill it with setLines() and addLine(), or format it directly through list(). Printing
 * and the file prompt go through saveAsker_ and printAsker_, which default to askSaveFile() and
 * askPrinter() and can be replaced so the flow runs without real dialogs. save() collects lines(),
 * builds a preset path with errorListSavePath() and writes with writeErrorList(), passing the
 * session's protectedFiles_. started_ records whether a first line exists, so addLine() knows when
 * to open a new block.
 */
#include "core/ui/tferrlist.h"

#include "core/ui/errlistfile.h"
#include "core/ui/placement.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tabu::ui {

namespace {
// The same name serves as the document title and as the printer's document name.
const QString kDocumentName = QStringLiteral("Error list");
}

TFErrList::TFErrList(Interaction &ui, QWidget *parent, IniFile *ini)
    : QDialog(parent), programFolder_(QCoreApplication::applicationDirPath()), saveAsker_(&TFErrList::askSaveFile),
      printAsker_(&TFErrList::askPrinter), ui_(ui)
{
    setObjectName(QStringLiteral("TFErrList"));
    setWindowTitle(QStringLiteral("Список ошибок при составлении отчета"));

    list_ = new QTextEdit(this);
    list_->setReadOnly(true);
    list_->setAcceptRichText(true);
    list_->setLineWrapMode(QTextEdit::NoWrap);
    list_->document()->setMetaInformation(QTextDocument::DocumentTitle, kDocumentName);

    printAction_ = new QAction(QStringLiteral("Печать"), this);
    printAction_->setShortcut(QKeySequence(Qt::Key_F4));
    saveAction_ = new QAction(QStringLiteral("Сохранить"), this);
    saveAction_->setShortcut(QKeySequence(Qt::Key_F2));
    exitAction_ = new QAction(QStringLiteral("Выход"), this);
    exitAction_->setShortcut(QKeySequence(Qt::Key_Escape));
    // Each action is added both to the dialog, so its key works with WindowShortcut context, and
    // to the text edit, whose ActionsContextMenu lists its actions.
    for (QAction *a : {printAction_, saveAction_, exitAction_}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        list_->addAction(a);
    }
    // The list's pop-up menu holds the window's three commands.
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Right-clicking outside the list shows the same three commands.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(printAction_, &QAction::triggered, this, &TFErrList::print);
    connect(saveAction_, &QAction::triggered, this, &TFErrList::save);
    connect(exitAction_, &QAction::triggered, this, &QDialog::reject);

    auto *printButton = new QPushButton(QStringLiteral("Печать - F4"), this);
    auto *saveButton = new QPushButton(QStringLiteral("Сохранить - F2"), this);
    auto *exitButton = new QPushButton(QStringLiteral("Выход - Esc"), this);
    for (QPushButton *b : {printButton, saveButton, exitButton}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(120);
    }
    connect(printButton, &QPushButton::clicked, this, &TFErrList::print);
    connect(saveButton, &QPushButton::clicked, this, &TFErrList::save);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(printButton);
    buttons->addWidget(saveButton);
    buttons->addWidget(exitButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);

    resize(640, 440);
    if (ini)
        rememberPlacement(this, *ini);
}

TFErrList::TFErrList(Interaction &ui, const core::Session &session, QWidget *parent)
    : TFErrList(ui, parent, session.ini)
{
    // The plain constructor leaves protectedFiles_ empty, so with it nothing is excluded from the
    // save.
    protectedFiles_ = session.protectedFiles();
}

void TFErrList::setLines(const QStringList &lines)
{
    // setPlainText makes each line its own block; started_ becomes true only for a non-empty list,
    // so after setLines({}) a following addLine does not open with a blank line.
    list_->setPlainText(lines.join(u'\n'));
    started_ = !lines.isEmpty();
}

void TFErrList::addLine(const QString &line)
{
    QTextCursor c(list_->document());
    c.movePosition(QTextCursor::End);
    // Example: on an empty list, addLine("") inserts no block and no text but sets started_;
    // addLine("b") then sees started_ and opens a new block, giving the lines "" and "b". Without
    // started_, the empty first line would be lost because the document would still be empty.
    if (started_ || !list_->document()->isEmpty())
        c.insertBlock();
    c.insertText(line);
    started_ = true;
}

QStringList TFErrList::lines() const
{
    QStringList out;
    const QTextDocument *doc = list_->document();
    // An empty document still has one block, which would otherwise come out as a single empty
    // line.
    if (doc->isEmpty())
        return out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        out += b.text().split(QChar::LineSeparator);
    return out;
}

bool TFErrList::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(kDocumentName);
    // If the print dialog is cancelled, nothing is printed and the list stays open.
    if (!printAsker_(printer, this))
        return false;
    list_->document()->print(&printer);
    return true;
}

void TFErrList::save()
{
    const QStringList all = lines();
    // An empty list skips the prompt and closes at once; an empty answer from the prompt
    // (cancelled) also falls through to accept().
    if (!all.isEmpty()) {
        // The preset comes from suggested_ if set, otherwise from the program folder and the first
        // line.
        const QString preset = errorListSavePath(suggested_, programFolder_, all.first());
        const QString chosen = saveAsker_(this, preset);
        if (!chosen.isEmpty()) {
            const QString path = withTxtExtension(chosen);
            QString error;
            // On a write error the message is shown and the method returns before accept(), so the
            // list stays open.
            if (!writeErrorList(path, all, protectedFiles_, &error)) {
                ui_.error(error);
                return;
            }
        }
    }
    accept();
}

QString TFErrList::askSaveFile(QWidget *parent, const QString &presetPath)
{
    // QFileDialog returns an empty string on cancel, which save() treats as "do not write".
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить список ошибок"), presetPath,
                                        QStringLiteral("Текстовые файлы (*.txt)"));
}

bool TFErrList::askPrinter(QPrinter &printer, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace tabu::ui
