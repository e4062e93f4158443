/*
 * Builds the base screen as a dialog without texts or buttons, and draws integers in a range from
 * the process's C runtime generator or from one the caller owns.
 */
#include "game/BaseDialogWidget.h"

#include "platform/CrtRand.h"

namespace Kavo {

BaseDialogWidget::BaseDialogWidget(int dialogId, bool modal)
    : Dialog(nullptr, nullptr, dialogId, modal, "", "", "", BUTTONS_NONE) {}

BaseDialogWidget::~BaseDialogWidget() = default;

int RandomInRange(int a, int b) { return RandomInRange(plat::ProcessCrtLcg(), a, b); }

int RandomInRange(plat::CrtLcg& gen, int a, int b) {
    const int r = gen.Next();
    const double span = double(b) - double(a);
    // With a = 0 and b = 10, r = 16383 gives trunc(4.9998) = 4. r = 32767 gives 10, which equals b
    // and turns into 0.
    const int result = a + int(double(r) * span / double(plat::CRT_RAND_MAX));
    return result == b ? a : result;
}

}  // namespace Kavo
