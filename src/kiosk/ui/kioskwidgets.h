#pragma once

#include "base/interaction.h"
#include "kiosk/kiosksession.h"

#include <QString>

class QPushButton;
class QWidget;
class QLabel;

namespace tabu::ui {

// Touch screens: large type and large targets, read at arm's length.
inline constexpr int kKioskFontPt = 16;
inline constexpr int kKioskButtonHeight = 64;

// Makes a window and its children large enough for fingers.
void makeTouchFriendly(QWidget *w);
// A large button.
QPushButton *kioskButton(const QString &text, QWidget *parent);
// The button with the keyboard picture: starts the on-screen keyboard configured in the
// INI file, or says that there is none.
QPushButton *keyboardButton(kiosk::KioskSession &s, Interaction &ui, QWidget *parent);
// The status line colours: normal, or white on red for what needs attention.
void setStatus(QLabel *label, const QString &text, bool alarm);

} // namespace tabu::ui
