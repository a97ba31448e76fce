// The query controller (object 5): the state of the query being built, the menu commands,
// the collection of the screens into the query tables, the runs, the status line and the
// hand-over of errors to the error box.
#pragma once
#include <cstdint>
#include <string>

namespace qx {

// The UI program's object ids the tool reaches.
enum : int {
  QO_TEXTS = 3, QO_CONTROLLER = 5, QO_STATUS = 7, QO_FILE_CHOICE = 9, QO_FILE_CHOICE_LIST = 11,
  QO_LOAD_SCREEN = 13, QO_KEEP_ENTRIES = 24, QO_SOURCE_NAME = 20, QO_NAME_SCREEN = 27,
  QO_NAME_ENTRY = 29, QO_NAME_OK = 30, QO_PARAM_SCREEN = 31, QO_PARAM_BUTTONS1 = 32,
  QO_TITLE = 33, QO_WIDTH = 34, QO_PARAM_BUTTONS2 = 35, QO_FIELD_SCREEN = 36,
  QO_FIELD_BUTTONS1 = 37, QO_PRINT_FILES = 38, QO_PRINT_FIELDS = 39, QO_PRINT_LIST = 41,
  QO_FIELD_BUTTONS2 = 43, QO_CRITERION_PANEL = 44, QO_OPERATORS = 46, QO_VALUE_ENTRY = 47,
  QO_SELECT_SCREEN = 49, QO_SELECT_BUTTONS1 = 50, QO_SELECT_FILES = 51, QO_SELECT_FIELDS = 52,
  QO_CRITERIA_LIST = 53, QO_SELECT_BUTTONS2 = 54, QO_ORDER_SCREEN = 55, QO_ORDER_BUTTONS1 = 56,
  QO_ORDER_LIST = 57, QO_ORDER_BUTTONS2 = 58, QO_OUTPUT = 59, QO_OUTPUT_BUTTONS = 60,
  QO_SCREEN_COUNTS = 61, QO_LAYOUT_CHOICE = 62, QO_RUN_COUNTS = 66, QO_ACTION_BAR = 67,
  QO_QUERY_MENU = 68, QO_BUILD_MENU = 69, QO_OUTPUT_MENU = 70, QO_ERROR_BOX = 72,
  QO_ERROR_TEXT = 73, QO_ERROR_BUTTONS = 74, QO_OVERWRITE = 75, QO_OVERWRITE_NAME = 77,
  QO_HELP = 79,
};

// The controller's messages and the screens' own messages it sends.
enum : int {
  QM_RESET = 1036, QM_OPEN_CHOICE = 1037, QM_CHOOSE_MAIN = 1041, QM_MENUS = 1048,
  QM_RUN = 1053, QM_SCREEN_RUN = 1054, QM_COLLECT = 1060, QM_KEEP = 1061, QM_EMPTY = 1067,
  QM_START = 1229, QM_OUTPUT_RUN = 1230, QM_CLOSE_SCREEN = 1231,
};

// The UI program's version that this tool runs with.
constexpr int QUERY_UI_VERSION = 111;
// The status line holds at most this many characters.
constexpr int QUERY_STATUS_LIMIT = 89;

struct QUERY_CONTROLLER_T {
  int main_file = 0;
  std::string main_file_name;
  uint8_t catalogue_present = 0;
  int catalogue_file = 0;
  int32_t loaded_record = 0;
  int field_list_count = 0;
  uint8_t help_flag = 0;
};
extern QUERY_CONTROLLER_T query_controller;

void ShowQueryStatus();
void ShowQueryError();
void StartQueryOutput(int layout);

// The print list's rows and the criteria list into the query tables (criteria values
// converted by field type when `convert` is set, else kept as typed).
void CollectQuery(int convert);

// The kept queries (qsubs.h): a definition read into the screens, and the catalogue.
int LoadQueryDefinition(const char* name);
int OpenQueryCatalog();
void CloseQueryCatalog();

// The run's hooks into the screens (counters, screen lines, prompts, keys, texts).
void install_query_ui();

}  // namespace qx
