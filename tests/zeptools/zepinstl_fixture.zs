message BANNER  "\fZEPINSTL - installation of the ZEP word processor\n"
message INTRO   "Changes the settings that ZEP.COM keeps in its first 2816 bytes.\n"
message ASK_INPUT  "Program file to install (Ctrl-C ends): "
message ASK_OUTPUT "File to write (Enter = the same file): "
message BAD_NAME   "That is not a valid file name (8 letters, a dot and 3 letters)."
message CANT_OPEN  "The program file cannot be opened."
message CANT_READ  "The program file is too short or cannot be read."
message WRONG_VERSION "This is not a version of ZEP.COM that this program can install."
message CHANGE     "    Change it (Y/N)? "
message NEW_VALUE  "  New value: "
message NOT_NUMBER "  Type digits only."
message RANGE      "  The value must lie in the range "
message ON1 "ON"
message OFF1 "OFF"
message ON2 "YES"
message OFF2 "NO"
message ON3 "ENABLED"
message OFF3 "DISABLED"
message FACTORY_ASK "Put back the factory settings of every field (Y/N)? "
message NO_FACTORY  "This installation carries no factory settings; nothing was changed."
message FACTORY_DONE "The factory settings are back."
message DRIVES      "Drives (first = default; those before / are not checked):"
message DRIVE_PROMPT "\n  Drive letter A-P (Enter ends the list): "
message DRIVE_DUP   "is already in the list."
message DRIVE_ASK   "   Check this drive (Y/N)? "
message EXTENSIONS  "File extensions:"
message EXT_PROMPT  "  Extension (Enter ends the list): "
message EXT_DUP     "  That extension is already in the list."
message FILE_NAME   "File name: "
message FILE_PROMPT "  New file name: "
message OUTPUT_NAME "The settings will be written to "
message CODES       "Code letters: "
message CODES_BLANK "(none)"
message CODE_PROMPT "  Letters G W U B A R N (Enter ends, Space clears): "
message CODE_BAD    "  Only the letters G W U B A R N can be used."
message CODE_DUP    "  That letter is already there."
message VALUES      "Values: "
message VALUE_PROMPT "  Next value, greater than the one before (Enter ends): "
message VALUE_BAD   "  Type a number from 0 to 255, greater than the one before."
message HEX_BAD     "Type two hexadecimal digits, ' and a character, Enter, Backspace, . or X."
message LINE_PROMPT "  New text (up to 36 characters): "
message DISPLAY0_ASK "Use display type 0 (Y/N)? "
message DISPLAY2_ASK "Use display type 2 (Y/N)? "
message ROWS_BAD    "The number of screen rows must lie between 3 and 254."
message COLS_BAD    "The number of screen columns must lie between 20 and 254."
message POS1_BAD    "The column position at 1EAh must be less than the number of columns."
message POS2_BAD    "The row position at 1EBh must be less than the number of rows minus one."
message CHECK_FAILED "\nThe settings were not saved. Type a key to go back to the menus."
message WRITE_FAILED "The settings could not be written."
message SAVED       "The settings are saved."
message DAMAGED     "The menu script is damaged; nothing was saved."

; A fixture script: a factory copy, a default-terminal patch list and model strings made of
; test bytes, so that the tests can check every way the script writes the area.
factory
  at 0x117
  #050154
  at 0x1E6
  #1950
  at 0x200
  "FACTORY"
  at 0x431
  #0A0F54
  at 0x536
  #0A1F54
  at 0xA80
  "LAST-BYTES!!"
endfactory

; Fragments that name each other without end, and one that stands for its own code byte.
fragment 100 "LOOP\xe5"
fragment 101 "loop\xe4"
fragment 102 "\xe6"

main:
  text "\fFIXTURE MENU\n"
  branch 'L' loop 'A' terminal 'J' factory 'P' models 'D' damaged 'O' overflow 'V' values_end 'X' finish other main
terminal:
  patch
    at 0x12B #0102030405
    at 0x1E3 "TERM"
    at 0x2FA #0017FF00
    at 0x31A #11223344
  endpatch
  goto main
models:
  select 0x26F
  put "VT-100X"
  select 0x434
  putw "PRINTER-DEF-1"
  goto main
loop:
  text "[\xe4][\xe6]"
  goto main
factory:
  native factory
  goto main
damaged:
  select 0xAFA
  put "SEVEN!!"
  goto main
values_end:
  select 0xAF8
  native values16
  goto main
overflow:
  call overflow
finish:
  save
  goto main
