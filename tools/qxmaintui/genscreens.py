#!/usr/bin/env python3
# Writes the screens of QXMAINT's UI program into demo/ui/qxmaint.vrs: the pages of every
# window and the object section (classes, objects, items, keys and placing), between the
# markers of that file; the texts and the hand-written tail section stay as they are.
# Run it from the source tree's top after changing a screen: python3 tools/qxmaintui/genscreens.py
import sys

pages = []
objs = []
origins = {}
ids = {}
next_id = [3]

SCREENS_START = ("; The screens: the main window with its action bar, pull-downs, action area and status\n"
                 "; line; the file-list screen with its list; the boxes and dialogs. Each object has its own\n"
                 "; page: a menu shows item i in window i + 1 of its page.")
OBJECTS_START = "; The objects the tool looks up by label"
OBJECTS_END = "; The convert and recompress dialogs, the reindex and clean-up screens"


def w(n):
    return "_" * n


def page(name, origin, rows, wins):
    """A page at origin (column, row) with its rows; wins names its windows in order."""
    origins[name] = origin
    s = f"page {name} origin {origin[0]} {origin[1]}\n"
    for r in rows:
        s += "|" + r + "\n"
    for n in wins:
        s += f"window {n} text\n"
    s += "endpage\n"
    pages.append(s)


def ref(o):
    return str(o) if isinstance(o, int) else "@@" + o + "@@"


# The screens and dialogs that the tool runs or shows when it needs them: activated on demand.
ON_DEMAND = {"OBJ_FILELIST", "OBJ_EXITSTATUS", "OBJ_PROMPT", "OBJ_ERRORMESSAGE", "OBJ_STATUSMESSAGE",
             "OBJ_STATUS", "OBJ_RUNTIMEERROR", "OBJ_ABOUT", "OBJ_FILELISTEDIT", "OBJ_FILELISTMOVE",
             "OBJ_SAVEDEFPROMPT", "OBJ_GLOBALSYSTEMMENU"}

# The dialogs and boxes answer every message that nobody handles with its own number
# (delegation mode 3), so that a button's message (OK is 1101, Cancel 1009) ends their modal
# run with that number.
DIALOGS = ON_DEMAND - {"OBJ_FILELIST", "OBJ_GLOBALSYSTEMMENU"}


def create(label, cls, pg, items=None, itemobjs=None, keys=(), body=None, sends=()):
    """An object; its children are created by body() before its obj.end."""
    i = next_id[0]
    next_id[0] += 1
    ids[label] = i
    s = f"obj.create [\"{label}\", {cls}, {('*' + pg) if pg else 0}, 0, 0]   ; object {i}\n"
    if pg:
        col, row = origins[pg]
        s += f"obj.send {i}, [112, 1]\n"
        if (col, row) != (0, 0):
            s += f"obj.send {i}, [6, {row}, {col}, 0]\n"
    if label in ON_DEMAND:
        s += f"obj.send {i}, [292, 1]\n"
    if label in DIALOGS:
        s += f"obj.send {i}, [169, 3]\n"
    for snd in sends:
        s += f"obj.send {i}, [{', '.join(str(x) for x in snd)}]\n"
    if items is not None:
        s += f"obj.items {len(items)}\n"
        for m, t in items:
            s += f"obj.item {m}, \"{t}\"\n"
        s += "obj.enditems\n"
    if itemobjs is not None:
        s += f"obj.items {len(itemobjs)}\n"
        for t, m, o in itemobjs:
            s += f"obj.itemobj \"{t}\", [{m}, {ref(o)}]\n"
        s += "obj.enditems\n"
    for k in keys:
        s += f"obj.key {k[0]}, [{k[1]}, {ref(k[2])}]\n"
    objs.append(s)
    if body:
        body()
    objs.append("obj.end\n")
    return i


# Classes: handler name -> (class id, parent class). The exit-status window answers both the
# list messages (its scroll bar, colours) and the client window's.
CLASSES = [
    ("CLIENT", 21, 2), ("FILELIST", 22, 2), ("FILELISTEDIT", 23, 2), ("FILELISTMAINAREA", 24, 2),
    ("FILELISTSELECT", 25, 6), ("FILELISTSELECTCLIENT", 26, 2), ("FILELISTSTATUSLINE", 27, 3),
    ("MAIN", 28, 2), ("MAINAREA", 29, 2), ("SAVEDEFPROMPT", 30, 2), ("ACTIONBAR", 31, 3),
    ("PULLDOWN", 32, 3), ("BUTTONHANDLER", 33, 3), ("TITLE", 34, 3), ("GETFILENUMBER", 35, 10),
    ("GETROOTNAME", 36, 10), ("GETDISPLAYNAME", 37, 10), ("GETVORNNAME", 38, 10),
    ("GETFILENUMBERTOMOVE", 39, 10), ("SAVEDEFPROMPTDESTINATION", 40, 24),
    ("SAVEDEFPROMPTPAGEINFO", 41, 10), ("GETDEFNAME", 42, 10), ("SYSTEMMENUPD", 43, 3),
    ("CLIENT", 47, 6), ("HELP_HANDLER", 48, 2), ("HELP_TEXT_HANDLER", 49, 4),
]
C = {name: f"%{cid}" for name, cid, _ in CLASSES if cid not in (44, 47)}
CLIENTLIST = "%47"
classes = "".join(f"obj.class %{cid}, [{parent}, 0, 0, \"{name}\"]\n" for name, cid, parent in CLASSES)

OK = [(1101, "OK")]
OKC = [(1101, "OK"), (1009, "Cancel")]
YN = [(1101, "Yes"), (1009, "No")]


# Down and Up move the focus to the next and the previous member of a dialog (messages 209
# and 210): the field editor ends an edit on them, but not on Tab.
STEP_KEYS = [(209, 273), (210, 272)]


def single(label, cls, origin, n, wid=40, items=None, sends=(), step=False):
    pg = "P" + label[4:]
    page(pg, origin, [w(wid) for _ in range(n)], [pg + "%d" % i for i in range(n)])
    keys = [(m, k, label) for m, k in STEP_KEYS] if step else ()
    create(label, cls, pg, items=items if items is not None else [(0, "")] * n, sends=sends, keys=keys)


def frame(width, height, title=""):
    """Rows of a boxed window: window 1 on the top edge is the system-menu button (text 8264),
    then the title; window 2 at the right end takes a number (message 1441)."""
    inner = width - 2
    top = w(3) + " " + title + " "
    rows = ["+" + top + "-" * (inner - len(top) - 4) + w(3) + "-+"]
    rows += ["|" + " " * inner + "|" for _ in range(height - 2)]
    rows += ["+" + "-" * inner + "+"]
    return rows


def boxed(label, origin, width, height, body=None, cls=None, title=""):
    pg = "P" + label[4:]
    page(pg, origin, frame(width, height, title), [pg + "T", pg + "N"])
    return create(label, cls or C["CLIENT"], pg, body=body)


def textwin(label, origin, rows, wid):
    # An edit window has no page: it is placed (6) and sized (11) instead.
    col, row = origin
    create(label, 4, None, sends=[(27, 1), (6, row, col, 0), (11, rows, wid)])


def buttons(label, origin, items, cls=None):
    pg = "P" + label.replace("OBJ_", "")
    page(pg, origin, [" ".join(w(10) for _ in items)], [pg + "%d" % i for i in range(len(items))])
    create(label, cls or C["BUTTONHANDLER"], pg, items=items, keys=[(m, k, label) for m, k in STEP_KEYS])


def message_box(label, text, prompt, items, origin=(10, 7), width=60, rows=4, title=""):
    col, row = origin

    def body():
        textwin(text, (col + 2, row + 1), rows, width - 4)
        if prompt:
            buttons(prompt, (col + 2, row + rows + 2), items)
    boxed(label, origin, width, rows + 4, body, title=title)


# The main window: heading, action bar with its two pull-downs, action area, status line.
def main_body():
    single("OBJ_MAINHEADING", 3, (0, 0), 1, 79, sends=[(4, 1)])

    def bar_body():
        page("PMAINFILELISTPD", (0, 2), [w(24) for _ in range(5)], ["MFP%d" % i for i in range(5)])
        create("OBJ_MAINFILELISTPD", C["PULLDOWN"], "PMAINFILELISTPD", itemobjs=[
            ("File list", 1506, "OBJ_MAIN"), ("Reindex", 1177, "OBJ_MAIN"), ("Clean up", 1178, "OBJ_MAIN"),
            ("Command processor", 1373, "OBJ_MAIN"), ("Leave", 1006, "OBJ_MAIN")])
        page("PMAINHELPPD", (0, 2), [w(24)], ["MHP0"])
        create("OBJ_MAINHELPPD", C["PULLDOWN"], "PMAINHELPPD", itemobjs=[("About", 1001, "OBJ_MAIN")])
    def area_body():
        page("PMAINBAR", (0, 1), [" " + w(6) + " " + w(6)], ["MBFILE", "MBHELP"])
        create("MAINBAR", C["ACTIONBAR"], "PMAINBAR",
               itemobjs=[("File", 0, "OBJ_MAINFILELISTPD"), ("Help", 0, "OBJ_MAINHELPPD")], body=bar_body)
    page("PMAINAREA", (0, 3), ["Press F10 for the menus."], [])
    create("OBJ_MAINAREA", C["MAINAREA"], "PMAINAREA", keys=[(117, 289, "MAINBAR")], body=area_body)
    single("OBJ_STATUSLINE", 3, (0, 24), 1, 79, sends=[(4, 1)])


page("PMAIN", (0, 0), [""], [])
create("OBJ_MAIN", C["MAIN"], "PMAIN", body=main_body)


# The file-list screen: its own action bar and pull-downs, the list in its client window, the
# count of selected lines.
def fl_body():
    def bar_body():
        page("PFILELISTOPTIONPD", (0, 2), [w(26) for _ in range(4)], ["FOP%d" % i for i in range(4)])
        create("OBJ_FILELISTOPTIONPD", C["PULLDOWN"], "PFILELISTOPTIONPD", itemobjs=[
            ("Select all", 1185, "OBJ_FILELISTSELECT"), ("Deselect all", 1186, "OBJ_FILELISTSELECT"),
            ("Check definitions", 1144, "OBJ_FILELISTSELECT"), ("Command processor", 1373, "OBJ_FILELIST")])
        page("PFILELISTDBPD", (0, 2), [w(30) for _ in range(11)], ["FDP%d" % i for i in range(11)])
        create("OBJ_FILELISTDBPD", C["PULLDOWN"], "PFILELISTDBPD", itemobjs=[
            ("New entry", 1005, "OBJ_FILELISTSELECT"), ("Edit entry", 1039, "OBJ_FILELISTSELECT"),
            ("Move entry", 1093, "OBJ_FILELISTSELECT"),
            ("Remove, delete the files", 1034, "OBJ_FILELISTSELECT"),
            ("Remove, keep the files", 1125, "OBJ_FILELISTSELECT"),
            ("Print or save definitions", 1106, "OBJ_FILELISTSELECT"),
            ("Empty data files", 1050, "OBJ_FILELISTSELECT"), ("Recompress", 1470, "OBJ_FILELISTSELECT"),
            ("Convert", 1507, "OBJ_FILELISTSELECT"), ("Check headers", 1504, "OBJ_FILELISTSELECT"),
            ("Close", 1009, "OBJ_FILELIST")])
    def area_body():
        page("PFILELISTBAR", (0, 1), [" " + w(9) + " " + w(10)], ["FBOPT", "FBDB"])
        create("FILELISTBAR", C["ACTIONBAR"], "PFILELISTBAR",
               itemobjs=[("Options", 0, "OBJ_FILELISTOPTIONPD"), ("Entries", 0, "OBJ_FILELISTDBPD")], body=bar_body)
    page("PFILELISTMAINAREA", (0, 23), ["F10: menus"], [])
    create("OBJ_FILELISTMAINAREA", C["FILELISTMAINAREA"], "PFILELISTMAINAREA", keys=[(117, 289, "FILELISTBAR")],
           body=area_body)

    page("PFILELISTSTATUSLINE", (60, 4), ["Selected: " + w(6)], ["FLSTAT"])
    create("OBJ_FILELISTSTATUSLINE", C["FILELISTSTATUSLINE"], "PFILELISTSTATUSLINE", items=[(0, "")])


page("PFILELIST", (0, 2), [w(3) + " " + w(3)], ["FLW", "FLN"])
create("OBJ_FILELIST", C["FILELIST"], "PFILELIST", body=fl_body)


# The file list's client window stands beside the screen, not in its focus group, so that the
# screen's activation leaves it to be activated (and take the focus) after the main area.
def sc_body():
    page("PFILELISTSELECT", (3, 4), [w(50) for _ in range(15)], ["FLS%d" % i for i in range(15)])
    create("OBJ_FILELISTSELECT", C["FILELISTSELECT"], "PFILELISTSELECT")
page("PFILELISTSELECTCLIENT", (1, 3), frame(56, 18, "Files"), ["FLSCT", "FLSCN"])
create("OBJ_FILELISTSELECTCLIENT", C["FILELISTSELECTCLIENT"], "PFILELISTSELECTCLIENT", body=sc_body,
       keys=[(117, 289, "FILELISTBAR")])

# The boxes: exit status, question, error, information, progress, please wait, run-time error,
# about.
message_box("OBJ_EXITSTATUS", "OBJ_EXITSTATUSTEXT", "OBJ_EXITSTATUSBUTTONS", OK, origin=(8, 4), width=64, rows=12,
            title="Results")
objs[-1] = objs[-1]  # the exit-status window's class is set below
for k, s in enumerate(objs):
    if "\"OBJ_EXITSTATUS\"" in s:
        objs[k] = s.replace(C["CLIENT"], CLIENTLIST, 1)


def prompt_body():
    # Child 1 is the button group of the questions whose text begins with "1".
    buttons("PROMPTYESNO", (12, 13), YN)
    textwin("OBJ_PROMPTMESSAGE", (12, 9), 3, 56)


boxed("OBJ_PROMPT", (10, 8), 60, 8, prompt_body, title="Question")
message_box("OBJ_ERRORMESSAGE", "OBJ_ERRORMESSAGETEXT", "OBJ_ERRORMESSAGEPROMPT", OK, title="Error")
message_box("OBJ_STATUSMESSAGE", "OBJ_STATUSMESSAGETEXT", "OBJ_STATUSMESSAGEPROMPT", OK, title="Information")


def status_body():
    single("OBJ_STATUSTITLE", 3, (12, 9), 1, 56, sends=[(27, 1)])
    textwin("OBJ_STATUSTEXT", (12, 10), 3, 56)
    buttons("OBJ_STATUSBUTTONS", (12, 14), [(1174, "Cancel")])


boxed("OBJ_STATUS", (10, 8), 60, 8, status_body, title="Working")
single("OBJ_PLEASEWAIT", 3, (30, 12), 1, 20, items=[(0, "Please wait")])


def runtime_body():
    # The error's text, a second text, and the buttons that bits 0 to 3 of the caller enable.
    textwin("RUNTIMEERRORTEXT1", (12, 9), 1, 56)
    textwin("RUNTIMEERRORTEXT2", (12, 10), 2, 56)
    buttons("RUNTIMEERRORBUTTONS", (12, 13), [(1101, "OK"), (1171, "Retry"), (1172, "Skip"), (1009, "Cancel")])


boxed("OBJ_RUNTIMEERROR", (10, 8), 60, 8, runtime_body, title="Error")


def about_body():
    single("OBJ_ABOUTINFO", 3, (12, 9), 4, 56, sends=[(27, 1)])
    buttons("ABOUTBUTTONS", (12, 14), OK)


boxed("OBJ_ABOUT", (10, 8), 60, 8, about_body, title="About")

# The help window is the program's last object, after the hand-written tail, so that the
# tail's object ids stay as they are; this object only keeps the ids after it in place.
create("HELPPLACE", 3, None)
single("OBJ_GLOBALSYSTEMMENU", C["SYSTEMMENUPD"], (1, 1), 4, 16,
       items=[(1094, "Move"), (1009, "Close"), (1382, "Next"), (1383, "Previous")])


# The entry-edit dialog and the move dialog.
def edit_body():
    # The root name first: a new entry's dialog opens on it.
    for lab, cls, row in (("OBJ_FILELISTEDITROOTNAME", "GETROOTNAME", 9),
                          ("OBJ_FILELISTEDITDISPLAYNAME", "GETDISPLAYNAME", 10),
                          ("OBJ_FILELISTEDITVORNNAME", "GETVORNNAME", 11),
                          ("OBJ_FILELISTEDITFILENUMBER", "GETFILENUMBER", 8)):
        # The fields are checked when OK validates the dialog (message 1157), not on leaving
        # them: a refused focus move would end the dialog's run.
        single(lab, C[cls], (28, row), 1, 40, step=True)
    textwin("OBJ_FILELISTEDITTITLE", (12, 6), 1, 40)
    buttons("FILELISTEDITBUTTONS", (12, 13), OKC)


page("PFILELISTEDIT", (10, 5), frame(60, 10, "File list entry")[:3] + ["| File number:" + " " * 45 + "|", "| Root name:" + " " * 47 + "|",
                                                    "| Display name:" + " " * 44 + "|", "| Logical name:" + " " * 44 + "|"]
     + frame(60, 10)[-3:], ["FET", "FEN"])
create("OBJ_FILELISTEDIT", C["FILELISTEDIT"], "PFILELISTEDIT", body=edit_body)


def move_body():
    # Item 0 shows the entry, item 1 takes the target: Enter there is OK.
    page("PFILELISTMOVEINFO", (30, 8), [w(6), w(6)], ["FMI0", "FMI1"])
    create("OBJ_FILELISTMOVEINFO", C["GETFILENUMBERTOMOVE"], "PFILELISTMOVEINFO", items=[(0, ""), (1101, "")])
    buttons("FILELISTMOVEBUTTONS", (12, 11), OKC)


page("PFILELISTMOVE", (10, 6), frame(60, 7, "Move an entry")[:2] + ["| Move entry:" + " " * 46 + "|", "| To number:" + " " * 47 + "|"]
     + frame(60, 7)[-3:], ["FMT", "FMN"])
create("OBJ_FILELISTMOVE", C["CLIENT"], "PFILELISTMOVE", body=move_body)


# The print/save-definitions dialog.
def savedef_body():
    single("OBJ_SAVEDEFPROMPTWHAT", 8, (30, 7), 2, 20, items=[(0, "Report"), (0, ".FD file")])
    single("OBJ_SAVEDEFPROMPTDESTINATION", C["SAVEDEFPROMPTDESTINATION"], (30, 10), 2, 20,
           items=[(0, "Printer"), (0, "Files")])
    single("OBJ_SAVEDEFPROMPTDIRECTORY", 24, (30, 13), 3, 30,
           items=[(0, "Definitions directory"), (0, "The file's directory"), (0, "Current directory")])
    single("OBJ_SAVEDEFPROMPTPAGEINFO", C["SAVEDEFPROMPTPAGEINFO"], (30, 17), 1, 6, step=True)
    buttons("SAVEDEFBUTTONS", (12, 19), OKC)


page("PSAVEDEFPROMPT", (10, 5), frame(60, 17, "Print or save definitions")[:2] + ["| Write:" + " " * 51 + "|", "|" + " " * 58 + "|", "|" + " " * 58 + "|",
                                                     "| To:" + " " * 54 + "|", "|" + " " * 58 + "|", "|" + " " * 58 + "|",
                                                     "| Into:" + " " * 52 + "|", "|" + " " * 58 + "|", "|" + " " * 58 + "|",
                                                     "|" + " " * 58 + "|", "| Page length:" + " " * 45 + "|"]
     + frame(60, 17)[-4:], ["SDT", "SDN"])
create("OBJ_SAVEDEFPROMPT", C["SAVEDEFPROMPT"], "PSAVEDEFPROMPT", body=savedef_body)

out_pages = "".join(pages)
out_objs = OBJECTS_START + ", each of a class that names its handler.\nobj.section 1\n" + classes + "".join(objs)
for label, i in ids.items():
    out_objs = out_objs.replace("@@" + label + "@@", str(i))
if "@@" in out_objs:
    sys.exit("unresolved object reference")

path = "demo/ui/qxmaint.vrs"
src = open(path).read()
# Texts are read by page number (text n from page (n >> 12) + 1), so the seven text pages come
# first and the screens' pages after them, with the objects.
c = src.index(SCREENS_START)
d = src.index(OBJECTS_END)
open(path, "w").write(src[:c] + SCREENS_START + "\n" + out_pages + "\n" + out_objs + "\n" + src[d:])
print(f"{len(ids)} objects, ids 3..{next_id[0] - 1}")
