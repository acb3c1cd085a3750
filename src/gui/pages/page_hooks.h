// What the tab host tells pages as the user leaves and enters them. Each hook acts on its page's
// one instance and does nothing while that page is not built.
#pragma once

namespace corvex::gui {

void NfcLeaveToIsoPage();
void NfcPrepareForFeliCa();
void NfcPageEntered();
void RefreshRegistersPage();

}  // namespace corvex::gui
