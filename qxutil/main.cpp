// QXMAINT, the file maintenance utility.
#include "qxutil/qxmaint.h"

int main(int argc, char** argv) { return qx::qxmaint_main(argc, argv); }
