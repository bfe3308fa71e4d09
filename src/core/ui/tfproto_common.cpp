/*
 * Stores the topic number in the window's dynamic property "helpContext".
 */
#include "core/ui/tfproto_common.h"

#include <QVariant>

namespace tabu::ui::tfproto {

void setHelpContext(QWidget *window, int context)
{
    window->setProperty("helpContext", context);
}

} // namespace tabu::ui::tfproto
