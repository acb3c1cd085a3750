// Hooks of the pages that are still empty; each moves to its page's source with the page.
#include "pages/page_hooks.h"

namespace corvex::gui {

void NfcLeaveToIsoPage() {}
void NfcPrepareForFeliCa() {}
void NfcPageEntered() {}

}  // namespace corvex::gui
