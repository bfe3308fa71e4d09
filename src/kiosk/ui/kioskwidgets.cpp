/*
 * Helpers that give kiosk windows large type and buttons, the on-screen keyboard button and the
 * status line's colours. They keep no state of their own. keyboardButton captures the session and
 * the interaction by reference, so both must outlive the button.
 */
#include "kiosk/ui/kioskwidgets.h"

#include <QLabel>
#include <QPushButton>

namespace tabu::ui {

void makeTouchFriendly(QWidget *w)
{
    QFont f = w->font();
    // Only the widget's own font is set; children inherit it through Qt's font propagation unless
    // they set their own.
    f.setPointSize(kKioskFontPt);
    w->setFont(f);
}

QPushButton *kioskButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setMinimumHeight(kKioskButtonHeight);
    // With kKioskButtonHeight 64 the minimum is 64 by 128 pixels.
    b->setMinimumWidth(kKioskButtonHeight * 2);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

QPushButton *keyboardButton(kiosk::KioskSession &s, Interaction &ui, QWidget *parent)
{
    auto *b = kioskButton(QStringLiteral("⌨"), parent);
    b->setObjectName(QStringLiteral("keyboardButton"));
    b->setToolTip(QStringLiteral("Экранная клавиатура"));
    b->setAutoDefault(false);
    // Made square: its minimum width is lowered back to the height.
    b->setMinimumWidth(kKioskButtonHeight);
    QObject::connect(b, &QPushButton::clicked, b, [&s, &ui] {
        // The command is read from the INI file on each click, so a change in the settings needs
        // no new button.
        const kiosk::ProgramCommand c = kiosk::keyboardCommand(s.ini);
        if (!kiosk::startDetached(c))
            ui.error(
                QStringLiteral("Не удалось запустить экранную клавиатуру \"")
                + s.ini.readString(kiosk::ini::kParams, kiosk::ini::kKeyboard, kiosk::kDefaultKeyboard)
                + QStringLiteral("\". Укажите программу в настройках (раздел \"Параметры\", ключ \"Клавиатура\")."));
    });
    return b;
}

void setStatus(QLabel *label, const QString &text, bool alarm)
{
    label->setText(text);
    label->setStyleSheet(alarm ? QStringLiteral("QLabel { color: white; background: red; }") : QString());
    // The state is also kept as a dynamic property, readable without parsing the style sheet.
    label->setProperty("alarm", alarm);
}

} // namespace tabu::ui
