/*
 * Returns the whole core to its start state by calling each module's own reset in turn. The order
 * runs from the link, log, port names, port search and stop request, through the protocol gate and
 * chip state, to every protocol's requests, the program store, the reports, Digitest and the write
 * failures. Nothing here holds state of its own.
 */
#include "core_reset.h"

#include "chip/chip_set_up.h"
#include "chip/special_functions.h"
#include "digitest/digitest.h"
#include "files/write_failures.h"
#include "link/link.h"
#include "link/port_names.h"
#include "link/port_search.h"
#include "link/stop_request.h"
#include "log/log.h"
#include "protocols/brisa/requests.h"
#include "protocols/epc/requests.h"
#include "protocols/felica/requests.h"
#include "protocols/iso14443a/requests.h"
#include "protocols/iso14443b/requests.h"
#include "protocols/iso15693/requests.h"
#include "protocols/nfc/requests.h"
#include "protocols/protocol_gate.h"
#include "reports/reports.h"
#include "script/program_store.h"

namespace corvex {

void ResetCore() {
  ResetLink();
  ResetLog();
  ResetPortNames();
  ResetPortSearch();
  ClearStopRequest();
  ResetProtocolGate();
  ResetChipSetUpState();
  ResetSpecialFunctionsState();
  ResetIso15693State();
  ResetIso14443AState();
  ResetIso14443BState();
  ResetFeliCaState();
  ResetBrisaState();
  ResetEpcState();
  ResetNfcState();
  ResetProgramStore();
  ResetReports();
  ResetDigitest();
  ResetWriteFailures();
}

}  // namespace corvex
