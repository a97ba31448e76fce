/* The interface between QXRUN and a graphics kernel on Linux, in C so that kernels written in C
   share it: the kernel's entry, the table of its functions that the entry fills, the picture
   it keeps, and the services table through which it reaches files and the printer. */
#ifndef QX_PLATFORM_GKABI_H
#define QX_PLATFORM_GKABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Entries of the jump table, one per kernel function number. */
#define GK_FUNCTIONS 514
/* The name under which a kernel object exports its entry. */
#define GK_ENTRY_SYMBOL "gk_entry"
/* Size of the kernel control block handed to the entry. */
#define GK_CONTROL_SIZE 96
#define GK_SERVICES_VERSION 1

/* One kernel function. argv[i] points at argument i (16-bit integers are int16_t, reals float,
   the value of function 149 int32_t), except the picture buffers of the picture-file
   functions, which are the buffers themselves. Returns the function's 16-bit result. */
typedef int16_t (*GK_FUNCTION)(int argc, void* const* argv);

/* The kernel's picture: what the screen shows. */
typedef struct GK_PICTURE_T {
  int32_t width, height;     /* pixels */
  const uint8_t* pixels;     /* width x height bytes, row by row from the top, colours 0..15 */
  int32_t changed;           /* 1 when drawn on since the picture was last taken */
  const char* picture_path;  /* the display driver's picture file; "" when it names none */
} GK_PICTURE_T;

/* Open flags of the services (the file seam's own values). */
#define GK_OPEN_READ 0x01u
#define GK_OPEN_WRITE 0x02u
#define GK_OPEN_CREATE 0x04u
#define GK_OPEN_TRUNCATE 0x10u

/* What the run time lends a kernel. Names are DOS or Linux names, resolved as the run time
   resolves them; failures are negative errno values. */
typedef struct GK_SERVICES_T {
  uint32_t version;          /* GK_SERVICES_VERSION */
  uint32_t struct_size;      /* sizeof (GK_SERVICES_T) */
  const char* kernel_path;   /* the kernel file that was loaded */
  int (*resolve)(const char* name, char* path, size_t size);  /* 0, -ENAMETOOLONG, -errno */
  int (*open)(const char* name, unsigned flags);              /* handle >= 0 or -errno */
  int64_t (*read_at)(int handle, void* buffer, size_t count, int64_t offset);
  int64_t (*write_at)(int handle, const void* buffer, size_t count, int64_t offset);
  int64_t (*file_size)(int handle);
  int (*close)(int handle);
  int (*printer_open)(void);                                  /* handle or -errno */
  int64_t (*printer_write)(int handle, const void* bytes, size_t count);
  int (*printer_close)(int handle);                           /* 0, -EIO: the job failed */
} GK_SERVICES_T;

/* What the entry fills: a function per number (null where the kernel has none) and the
   picture. picture() fills *out; take != 0 also clears the changed flag. */
typedef struct GK_TABLE_T {
  GK_FUNCTION functions[GK_FUNCTIONS];
  void (*picture)(GK_PICTURE_T* out, int take);
} GK_TABLE_T;

/* The kernel's entry: the control block (GK_CONTROL_SIZE bytes) and the data block stay valid
   until the kernel is unloaded, and so do the services. 0 when the kernel is ready. */
typedef int (*GK_ENTRY)(uint8_t* control, uint8_t* data, size_t data_size,
                        const GK_SERVICES_T* services, GK_TABLE_T* table);

#ifdef __cplusplus
}
#endif

#endif
