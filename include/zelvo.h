/* zelvo: mathematical optimisation library (libzelvo2210).
 *
 * The public C interface. Valid C and C++; every function uses the C
 * calling convention. Three index widths exist for every operation:
 *   ZLV...   32-bit indices, nonzero counts, iteration counts and sizes
 *   ZLVS...  32-bit indices and nonzero counts, 64-bit counts and sizes
 *   ZLVL...  32-bit indices, 64-bit nonzero counts, counts and sizes
 */
#ifndef ZELVO_H
#define ZELVO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every exported function is declared with ZLVLIBAPI; all other symbols of
 * the library stay hidden. */
#if defined(ZELVO_BUILDING_LIBRARY)
#define ZLVLIBAPI __attribute__((visibility("default")))
#else
#define ZLVLIBAPI
#endif

/* ---- Interface types ------------------------------------------------- */
typedef int32_t ZLVINT;
typedef int64_t ZLVLONG;
typedef char ZLVBYTE;

/* Index and dimension: 32-bit in every width. */
typedef int32_t ZLVDIM;

/* Nonzero counts and begin entries: 32-bit in ZLV and ZLVS, 64-bit in ZLVL. */
typedef int32_t ZLVNNZ;
typedef int32_t ZLVSNNZ;
typedef int64_t ZLVLNNZ;

/* Iteration and node counts: 32-bit in ZLV, 64-bit in ZLVS and ZLVL. */
typedef int32_t ZLVCNT;
typedef int64_t ZLVSCNT;
typedef int64_t ZLVLCNT;

/* Buffer sizes and surplus: 32-bit in ZLV, 64-bit in ZLVS and ZLVL. */
typedef int32_t ZLVSIZE;
typedef int64_t ZLVSSIZE;
typedef int64_t ZLVLSIZE;

/* Opaque handles. */
typedef struct zlvenv ZLVENV;
typedef ZLVENV *ZLVENVptr;
typedef const ZLVENV *ZLVCENVptr;
typedef struct zlvlp ZLVLP;
typedef ZLVLP *ZLVLPptr;
typedef const ZLVLP *ZLVCLPptr;
typedef struct zlvnet ZLVNET;
typedef ZLVNET *ZLVNETptr;
typedef const ZLVNET *ZLVCNETptr;
typedef struct zlvchnl ZLVCHNL;
typedef ZLVCHNL *ZLVCHANNELptr;
typedef struct zlvfile ZLVFILE;
typedef ZLVFILE *ZLVFILEptr;
typedef struct zlviodev ZLVIODEV;
typedef ZLVIODEV *ZLVIODEVptr;
typedef struct zlvparamset ZLVPARAMSET;
typedef ZLVPARAMSET *ZLVPARAMSETptr;
typedef const ZLVPARAMSET *ZLVCPARAMSETptr;

/* Bounds of this magnitude or more are infinite. */
#define ZLV_INFBOUND 1.0e+20

/* ---- Status and error codes ------------------------------------------ */
/* --- begin section: error codes (error-table owner) --- */
/* --- end section: error codes --- */

/* ---- Parameters ------------------------------------------------------- */
/* --- begin section: parameters (parameter owner; generated from the catalogue) --- */
/* --- end section: parameters --- */

/* ---- Operations ------------------------------------------------------- */
/* --- begin section: operations (api owner; generated from the operation list) --- */
/* --- end section: operations --- */

/* --- begin section: runtime exports without a dispatch slot (runtime owners) --- */
/* I/O devices: byte sources and sinks for reading and writing through
 * memory or an already named file. mode: 1 read, 2 write (low two bits). */
ZLVLIBAPI int ZLVEiodeviceOpenFile(const char *path, int mode,
                                   ZLVIODEVptr *device_p);
ZLVLIBAPI int ZLVEiodeviceOpenMemory(const void *data, ZLVLONG length,
                                     int mode, ZLVIODEVptr *device_p);
ZLVLIBAPI const void *ZLVEiodeviceMemoryData(ZLVIODEVptr device);
ZLVLIBAPI ZLVLONG ZLVEiodeviceMemoryLength(ZLVIODEVptr device);
ZLVLIBAPI int ZLVEiodeviceClose(ZLVIODEVptr *device_p);
/* --- end section: runtime exports --- */

#ifdef __cplusplus
}
#endif

#endif /* ZELVO_H */
