; The menu script of ZEPINSTL. zepasm turns it into the image that the program runs.
; Texts: \f clears the screen, \n starts a new line, \v moves down two lines, \t tabs.
; The fields' offsets are ZEP.COM offsets; the menus name them by offset.
;
; This installation carries no terminal or printer models, no default-terminal patch list and
; no factory copy of the configuration area: the menus say so, and those bytes can be set
; with the hexadecimal patch editor instead.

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

main:
  text "\fMAIN MENU\v  A  Default terminal\n  B  Screen size and positions\n  C  Screen codes\n  D  Printer\n  E  Drives and files\n  F  Values\n  G  Switches\n  H  Lists, code letters and patches\n  J  Factory settings\n  X  Finish\v  Choice: "
  branch 'A' menu_a 'B' menu_b 'C' menu_c 'D' menu_d 'E' menu_e 'F' menu_f1 'G' menu_g1 'H' menu_h 'J' menu_j 'X' finish other main_bad
main_bad:
  call badkey
  goto main

badkey:
  text "\n  That key is not offered here. Type a key to go on."
  key
  ret

wait:
  text "\n  Type a key to go on."
  key
  ret

finish:
  text "\f\n  Y       go back to the main menu\n  Ctrl-C  leave without saving\n  any other key saves the settings\v  "
  native output_name
  text "\n  Your choice: "
  branch 'Y' main other do_save
do_save:
  save
  goto main

menu_a:
  text "\fDEFAULT TERMINAL\v  This installation carries no terminal models. The terminal codes\n  can be changed with the patch editors of menu C.\n"
  call wait
  goto main

menu_b:
  text "\fSCREEN SIZE AND POSITIONS\v  A  Screen rows (1E6h)\n  B  Screen columns (1E7h)\n  C  Column position (1EAh)\n  D  Row position (1EBh)\n  E  Display type 0\n  F  Display type 2\n  G  Word at 31Eh\n  H  Word at 320h\n  I  Word at 322h\n  J  Word at 324h\n  X  Back\v  Choice: "
  branch 'A' b_a 'B' b_b 'C' b_c 'D' b_d 'E' b_e 'F' b_f 'G' b_g 'H' b_h 'I' b_i 'J' b_j 'X' main other b_bad
b_bad:
  call badkey
  goto menu_b
b_a:
  select 0x1E6
  numb "\nScreen rows:" 3 254
  goto menu_b
b_b:
  select 0x1E7
  numb "\nScreen columns:" 20 254
  goto menu_b
b_c:
  select 0x1EA
  numb "\nColumn position:" 0 254
  goto menu_b
b_d:
  select 0x1EB
  numb "\nRow position:" 0 254
  goto menu_b
b_e:
  native display0
  goto menu_b
b_f:
  native display2
  goto menu_b
b_g:
  select 0x31E
  numw "\nWord at 31Eh:" 0 65535
  goto menu_b
b_h:
  select 0x320
  numw "\nWord at 320h:" 0 65535
  goto menu_b
b_i:
  select 0x322
  numw "\nWord at 322h:" 0 65535
  goto menu_b
b_j:
  select 0x324
  numw "\nWord at 324h:" 0 65535
  goto menu_b

menu_c:
  text "\fSCREEN CODES\v  A  Patch from 1E3h\n  B  Patch from 1E5h\n  X  Back\v  In the patch editor: two hex digits or ' and a character set a byte,\n  Enter keeps it, Backspace goes back, . shows the line again, X ends.\v  Choice: "
  branch 'A' c_a 'B' c_b 'X' main other c_bad
c_bad:
  call badkey
  goto menu_c
c_a:
  select 0x1E3
  native hex_editor
  goto menu_c
c_b:
  select 0x1E5
  native hex_editor
  goto menu_c

menu_d:
  text "\fPRINTER\v  A  Switch at 465h\n  B  Switch at 466h\n  C  Patch from 48Eh\n  X  Back\v  This installation carries no printer models; the printer codes can be\n  changed with the patch editor.\v  Choice: "
  branch 'A' d_a 'B' d_b 'C' d_c 'X' main other d_bad
d_bad:
  call badkey
  goto menu_d
d_a:
  select 0x465
  switch1 "\nSwitch at 465h:"
  goto menu_d
d_b:
  select 0x466
  switch1 "\nSwitch at 466h:"
  goto menu_d
d_c:
  select 0x48E
  native hex_editor
  goto menu_d

menu_e:
  text "\fDRIVES AND FILES\v  A  Drives\n  B  File name at 561h\n  C  File name at 577h\n  D  File extensions\n  E  Text at 539h\n  X  Back\v  Choice: "
  branch 'A' e_a 'B' e_b 'C' e_c 'D' e_d 'E' e_e 'X' main other e_bad
e_bad:
  call badkey
  goto menu_e
e_a:
  native drives
  goto menu_e
e_b:
  select 0x561
  native file_name
  goto menu_e
e_c:
  select 0x577
  native file_name
  goto menu_e
e_d:
  native extensions
  goto menu_e
e_e:
  native line_text
  goto menu_e

menu_f1:
  text "\fVALUES  page 1 of 2 (2 = next page)\v  A  Byte at 613h\n  B  Byte at 614h\n  C  Byte at 615h\n  D  Word at 616h\n  E  Byte at 619h\n  F  Byte at 61Ah\n  G  Byte at 61Bh\n  H  Byte at 61Dh\n  X  Back\v  Choice: "
  branch 'A' f_a 'B' f_b 'C' f_c 'D' f_d 'E' f_e 'F' f_f 'G' f_g 'H' f_h '1' menu_f1 '2' menu_f2 'X' main other f1_bad
f1_bad:
  call badkey
  goto menu_f1
f_a:
  select 0x613
  numb "\nByte at 613h:" 0 255
  goto menu_f1
f_b:
  select 0x614
  numb "\nByte at 614h:" 0 255
  goto menu_f1
f_c:
  select 0x615
  numb "\nByte at 615h:" 1 255
  goto menu_f1
f_d:
  select 0x616
  numw "\nWord at 616h:" 0 65535
  goto menu_f1
f_e:
  select 0x619
  numb "\nByte at 619h:" 1 255
  goto menu_f1
f_f:
  select 0x61A
  numb "\nByte at 61Ah:" 0 255
  goto menu_f1
f_g:
  select 0x61B
  numb "\nByte at 61Bh:" 0 255
  goto menu_f1
f_h:
  select 0x61D
  numb "\nByte at 61Dh:" 0 255
  goto menu_f1

menu_f2:
  text "\fVALUES  page 2 of 2 (1 = previous page)\v  A  Byte at 625h\n  B  Byte at 626h\n  C  Byte at 627h\n  D  Byte at 628h\n  E  Byte at 643h\n  F  Word at 644h\n  G  Word at 646h\n  H  Byte at 64Bh\n  I  Byte at 661h\n  J  Byte at 678h\n  X  Back\v  Choice: "
  branch 'A' f2_a 'B' f2_b 'C' f2_c 'D' f2_d 'E' f2_e 'F' f2_f 'G' f2_g 'H' f2_h 'I' f2_i 'J' f2_j '1' menu_f1 '2' menu_f2 'X' main other f2_bad
f2_bad:
  call badkey
  goto menu_f2
f2_a:
  select 0x625
  numb "\nByte at 625h:" 0 255
  goto menu_f2
f2_b:
  select 0x626
  numb "\nByte at 626h:" 0 255
  goto menu_f2
f2_c:
  select 0x627
  numb "\nByte at 627h:" 1 254
  goto menu_f2
f2_d:
  select 0x628
  numb "\nByte at 628h:" 2 255
  goto menu_f2
f2_e:
  select 0x643
  numb "\nByte at 643h:" 0 3
  goto menu_f2
f2_f:
  select 0x644
  numw "\nWord at 644h:" 1 16384
  goto menu_f2
f2_g:
  select 0x646
  numw "\nWord at 646h:" 3 65535
  goto menu_f2
f2_h:
  select 0x64B
  numb "\nByte at 64Bh:" 0 255
  goto menu_f2
f2_i:
  select 0x661
  numb "\nByte at 661h:" 1 9
  goto menu_f2
f2_j:
  select 0x678
  numb "\nByte at 678h:" 0 255
  goto menu_f2

menu_g1:
  text "\fSWITCHES  page 1 of 2 (2 = next page)\v  A  618h   B  641h   C  64Dh   D  655h\n  E  659h   F  65Ah   G  65Bh   H  65Ch\n  I  65Dh   J  65Eh   K  65Fh   L  660h\n  X  Back\v  Choice: "
  branch 'A' g_a 'B' g_b 'C' g_c 'D' g_d 'E' g_e 'F' g_f 'G' g_g 'H' g_h 'I' g_i 'J' g_j 'K' g_k 'L' g_l '1' menu_g1 '2' menu_g2 'X' main other g1_bad
g1_bad:
  call badkey
  goto menu_g1
g_a:
  select 0x618
  goto g1_edit
g_b:
  select 0x641
  goto g1_edit
g_c:
  select 0x64D
  goto g1_edit
g_d:
  select 0x655
  goto g1_edit
g_e:
  select 0x659
  goto g1_edit
g_f:
  select 0x65A
  goto g1_edit
g_g:
  select 0x65B
  goto g1_edit
g_h:
  select 0x65C
  goto g1_edit
g_i:
  select 0x65D
  goto g1_edit
g_j:
  select 0x65E
  goto g1_edit
g_k:
  select 0x65F
  goto g1_edit
g_l:
  select 0x660
g1_edit:
  switch1 "\nSwitch:"
  goto menu_g1

menu_g2:
  text "\fSWITCHES  page 2 of 2 (1 = previous page)\v  A  673h   B  674h   C  642h   D  64Eh\n  E  656h   F  658h   G  679h   H  685h\n  X  Back\v  Choice: "
  branch 'A' g2_a 'B' g2_b 'C' g2_c 'D' g2_d 'E' g2_e 'F' g2_f 'G' g2_g 'H' g2_h '1' menu_g1 '2' menu_g2 'X' main other g2_bad
g2_bad:
  call badkey
  goto menu_g2
g2_a:
  select 0x673
  switch1 "\nSwitch:"
  goto menu_g2
g2_b:
  select 0x674
  switch1 "\nSwitch:"
  goto menu_g2
g2_c:
  select 0x642
  goto g2_edit
g2_d:
  select 0x64E
  goto g2_edit
g2_e:
  select 0x656
  goto g2_edit
g2_f:
  select 0x658
  goto g2_edit
g2_g:
  select 0x679
  goto g2_edit
g2_h:
  select 0x685
  switch2 "\nSwitch:"
  native reduce_switch
  goto menu_g2
g2_edit:
  switch2 "\nSwitch:"
  goto menu_g2

menu_h:
  text "\fLISTS, CODE LETTERS AND PATCHES\v  A  Values at 629h (up to 16)\n  B  Values at 63Ah (up to 6)\n  C  Code letters\n  D  Patch from 686h\n  X  Back\v  Choice: "
  branch 'A' h_a 'B' h_b 'C' h_c 'D' h_d 'X' main other h_bad
h_bad:
  call badkey
  goto menu_h
h_a:
  select 0x629
  native values16
  goto menu_h
h_b:
  select 0x63A
  native values6
  goto menu_h
h_c:
  native code_letters
  goto menu_h
h_d:
  select 0x686
  native hex_editor
  goto menu_h

menu_j:
  text "\fFACTORY SETTINGS\v"
  native factory
  call wait
  goto main
