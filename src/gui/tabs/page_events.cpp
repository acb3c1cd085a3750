/*
 * Default bodies: each virtual forwards to the one page hook it is named after, so a subclass
 * given to CMyTabCtrl::SetPageEvents can record or replace a switch's calls.
 */
#include "tabs/page_events.h"

#include "pages/tab14443a.h"
#include "pages/tab14443b.h"
#include "pages/tabfelica.h"
#include "pages/tabfindtags.h"
#include "pages/tabnfc.h"
#include "pages/tabregisters.h"
#include "pages/tabtest.h"

namespace corvex::gui {

void PageEvents::StopTagSearch() { StopTagSearchPage(); }
void PageEvents::Reset14443A() { Reset14443APage(); }
void PageEvents::Reset14443B() { Reset14443BPage(); }
void PageEvents::ResetFeliCa() { ResetFeliCaPage(); }
void PageEvents::NfcLeaveToIso() { NfcLeaveToIsoPage(); }
// The gui:: qualifier is needed: unqualified, the name would find this member and call it
// recursively.
void PageEvents::NfcPrepareForFeliCa() { gui::NfcPrepareForFeliCa(); }
void PageEvents::HideBrisaSearchGroup() { gui::HideBrisaSearchGroup(); }
void PageEvents::HideEpcSearchGroup() { gui::HideEpcSearchGroup(); }
void PageEvents::HideTestPageExtras() { gui::HideTestPageExtras(); }
void PageEvents::NfcPageEntered() { gui::NfcPageEntered(); }
void PageEvents::RefreshRegisters() { RefreshRegistersPage(); }

}  // namespace corvex::gui
