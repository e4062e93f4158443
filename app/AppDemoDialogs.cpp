// The demo player's marker list and jump-to-time dialogs.
#include "app/KavoAppBase.h"

namespace Kavo {

void KavoAppBase::ShowMarkerListDialog() {}
void KavoAppBase::ShowJumpToTimeDialog() {}

}  // namespace Kavo
