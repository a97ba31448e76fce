// Relations between files: a field that names a parent file and the parent's field (0 = its
// record number). Positioning the parents of a record, copying the parents' values into the
// relating fields (attach), and finding a path of relations from one file to another. Every
// walk marks the files it visits in the shared visited-file set so that cycles end.
#pragma once

namespace qx {

// Empties the visited-file set; marks file n; tells whether file n is marked.
void clear_visited_files();
void mark_visited_file(int n);
bool visited_file(int n);

// The visited set becomes {a}; then relate_parents(a, true). False when an error is pending
// afterwards (82 an abandoned change of a parent, 86 fields of different lengths).
bool relate_file(int a);

// For each field i = 1..nf of a in order whose parent p is open and not visited and whose
// related field is 0 or has a main index in p: with `with_finds`, find_parent_record(a, i);
// then p is marked and its own parents are related (depth first). Stops at an error.
bool relate_parents(int a, bool with_finds);

// Positions the parent of field i of file a on the record that matches a's field (see the
// relation's two kinds, related field f != 0 by f's main index, f = 0 by record number). A
// parent that matches nothing is left cleared holding the value, with no error. Errors: 86
// (checked before anything is copied) when the relating and the related field differ in
// length, 82 when the parent had an abandoned change, 72/77 selection.
bool find_parent_record(int a, int i);

// Attach: for each field of a related to another open file, the parent's current value is
// copied in when it differs (the old keys of the indexes the field touches removed first),
// marking a's buffer changed. Error 66 at the first field that would change an active record
// of a file whose mode has flag 0x08. A pair of fields of different lengths is compared and
// copied over the shorter length.
bool copy_parent_fields(int a);

// Finds a path of relations from file a to file b (field c of b starts it): returns the field
// of a that starts the path (c when a = b), -1 when there is none, 0 when an error was pending
// at the call. With `with_finds`, the files along the path are positioned from b down to a:
// each is deactivated, gets its parents' values (copy_parent_fields) and is found on the main
// index of its path field, a with `mode` and the files above it with LT made LE and GT made
// GE. The caller empties the visited set first.
int find_relation_path(int a, int b, int c, int mode, bool with_finds);

}  // namespace qx
