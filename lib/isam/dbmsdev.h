// The DBMS channel device: one field of a database file's record buffer read or written as a
// stream ("DBMS:FS<file>,<field>"). The channel's buffer window is the field's bytes (after the
// length word of a T or B field), so nothing reaches the disk until the record is saved.
#pragma once

namespace qx {

// Registers the device "DBMS" with the buffered default operations and its own open, close,
// fill, flush and in-window seek, and makes closing a database file close the DBMS channels
// open on it (their windows then hold nothing; reading ends, writing gives error 29).
// Open errors: 72 file not open, 77 field beyond nf, 66 output or append on an active record
// of a file whose mode has flag 0x08, 4146 field 0; the channel is then at its end.
// REQUIRES: the channel registry is set up (register_standard_devices).
void register_dbms_device();

}  // namespace qx
