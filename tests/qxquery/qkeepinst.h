// What the runs of the real qxquery with kept queries share: the program's path and the files
// of the demo installation they copy (its database with the QUERY catalogue, its file list and
// the UI program).
#pragma once
#include <cstdlib>
#include <string>

namespace qx::test {

inline std::string qxquery_path() {
  const char* bin = std::getenv("QX_BIN");
  return std::string(bin ? bin : ".") + "/qxquery";
}

// The demo's customers, orders and order lines without the catalogue.
inline const char* const kDemoDatabase[] = {
    "CUSTOMER.DAT", "CUSTOMER.HDR", "CUSTOMER.K1", "CUSTOMER.K2", "CUSTOMER.K3", "CUSTOMER.TAG",
    "ORDERS.DAT",   "ORDERS.HDR",   "ORDERS.K1",   "ORDERS.K2",   "ORDERS.K3",   "ORDERS.TAG",
    "ORDLINE.DAT",  "ORDLINE.HDR",  "ORDLINE.K1",  "ORDLINE.TAG",
};

inline const char* const kKeptQueryInstallation[] = {
    "CUSTOMER.DAT", "CUSTOMER.HDR", "CUSTOMER.K1", "CUSTOMER.K2", "CUSTOMER.K3", "CUSTOMER.TAG",
    "ORDERS.DAT",   "ORDERS.HDR",   "ORDERS.K1",   "ORDERS.K2",   "ORDERS.K3",   "ORDERS.TAG",
    "ORDLINE.DAT",  "ORDLINE.HDR",  "ORDLINE.K1",  "ORDLINE.TAG",  "QUERY.DAT",   "QUERY.HDR",
    "QUERY.K1",     "filelist.cfg", "qxquery.VRX",
};

}  // namespace qx::test
