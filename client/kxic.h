/* kxic.h: the public interface of the KXIC32 queue manager client library.
 *
 * Everything a program needs to talk to a queue manager: the handle and
 * integer types, the four control records exchanged byte for byte with the
 * library (object descriptor, message descriptor, put and get options), the
 * interface constants, and the ten calls.  The ZOLKA REXX package and the
 * queue manager itself both include this header, so the layouts below are the
 * contract between them.  Every record is checked at compile time against its
 * fixed size and field offsets.
 *
 * The header is plain C so that C programs can use the library too.
 */
#ifndef KXIC_H
#define KXIC_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t KXLONG;
typedef KXLONG KXHCONN; /* connection handle; 0 means none */
typedef KXLONG KXHOBJ;  /* object handle; 0 means none */
typedef char KXCHAR;
typedef unsigned char KXBYTE;

/* The interface constants, as C enumerators. */
enum KxConstants {
#define KX_NUMBER(name, value) name = (value),
#define KX_REASON(name, value) name = (value),
#include "kx_constants.def"
#undef KX_NUMBER
#undef KX_REASON
  KX_CONSTANTS_END_ = 0
};

/* Structure identifiers and versions of the control records. */
#define KXOD_STRUC_ID "OD  "
#define KXMD_STRUC_ID "MD  "
#define KXPMO_STRUC_ID "PMO "
#define KXGMO_STRUC_ID "GMO "
#define KX_RECORD_VERSION_1 1
/* The default dynamic queue name pattern of an object descriptor. */
#define KX_DEFAULT_DYNAMIC_Q_NAME "AKX.*"

/* Object descriptor: which object to open. */
typedef struct KXOD {
  KXCHAR Structid[4];
  KXLONG Version;
  KXLONG ObjectType;
  KXCHAR ObjectName[48];
  KXCHAR ObjectQMgrName[48];
  KXCHAR DynamicQName[48];
  KXCHAR AlternateUserId[12];
} KXOD;

/* Message descriptor: the properties of one message. */
typedef struct KXMD {
  KXCHAR Structid[4];
  KXLONG Version;
  KXLONG Report;
  KXLONG MsgType;
  KXLONG Expiry; /* tenths of a second; KXEI_UNLIMITED for none */
  KXLONG Feedback;
  KXLONG Encoding;
  KXLONG CodedCharSetId;
  KXCHAR Format[8];
  KXLONG Priority;
  KXLONG Persistence;
  KXBYTE MsgId[24];
  KXBYTE CorrelId[24];
  KXLONG BackoutCount;
  KXCHAR ReplyToQ[48];
  KXCHAR ReplyToQMgr[48];
  KXCHAR UserIdentifier[12];
  KXBYTE AccountingToken[32];
  KXCHAR ApplIdentityData[32];
  KXLONG PutApplType;
  KXCHAR PutApplName[28];
  KXCHAR PutDate[8]; /* YYYYMMDD */
  KXCHAR PutTime[8]; /* HHMMSSTH */
  KXCHAR ApplOriginData[4];
} KXMD;

/* Put-message options. */
typedef struct KXPMO {
  KXCHAR Structid[4];
  KXLONG Version;
  KXLONG Options;
  KXLONG Timeout;
  KXLONG Context;
  KXLONG KnownDestCount;
  KXLONG UnknownDestCount;
  KXLONG InvalidDestCount;
  KXCHAR ResolvedQName[48];
  KXCHAR ResolvedQMgrName[48];
} KXPMO;

/* Get-message options. */
typedef struct KXGMO {
  KXCHAR Structid[4];
  KXLONG Version;
  KXLONG Options;
  KXLONG WaitInterval; /* milliseconds; KXWI_UNLIMITED waits for ever */
  KXLONG Signal1;
  KXLONG Signal2;
  KXCHAR ResolvedQName[48];
} KXGMO;

/* Initial contents, as a record holds them before anything is filled in. */
static inline void kx_init_od(KXOD* od) {
  memset(od, 0, sizeof *od);
  memcpy(od->Structid, KXOD_STRUC_ID, 4);
  od->Version = KX_RECORD_VERSION_1;
  od->ObjectType = KXOT_Q;
  memcpy(od->DynamicQName, KX_DEFAULT_DYNAMIC_Q_NAME, sizeof KX_DEFAULT_DYNAMIC_Q_NAME - 1);
}

static inline void kx_init_md(KXMD* md) {
  memset(md, 0, sizeof *md);
  memcpy(md->Structid, KXMD_STRUC_ID, 4);
  md->Version = KX_RECORD_VERSION_1;
  md->Report = KXRO_NONE;
  md->MsgType = KXMT_DATAGRAM;
  md->Expiry = KXEI_UNLIMITED;
  md->Feedback = KXFB_NONE;
  md->Encoding = KXENC_NATIVE;
  md->CodedCharSetId = KXCCSI_Q_MGR;
  md->Priority = KXPRI_PRIORITY_AS_Q_DEF;
  md->Persistence = KXPER_PERSISTENCE_AS_Q_DEF;
  md->PutApplType = KXAT_NO_CONTEXT;
}

static inline void kx_init_pmo(KXPMO* pmo) {
  memset(pmo, 0, sizeof *pmo);
  memcpy(pmo->Structid, KXPMO_STRUC_ID, 4);
  pmo->Version = KX_RECORD_VERSION_1;
  pmo->Options = KXPMO_NONE;
  pmo->Timeout = -1;
}

static inline void kx_init_gmo(KXGMO* gmo) {
  memset(gmo, 0, sizeof *gmo);
  memcpy(gmo->Structid, KXGMO_STRUC_ID, 4);
  gmo->Version = KX_RECORD_VERSION_1;
  gmo->Options = KXGMO_NONE;
  gmo->WaitInterval = 0;
}

/* The ten calls.  Every call sets *cc to KXCC_OK, KXCC_WARNING or KXCC_FAILED
 * and *reason to KXRC_NONE or the reason of the warning or failure.  Records
 * pass by address and come back holding what the queue manager assigned. */
#if defined(__GNUC__)
#define KXIC_API __attribute__((visibility("default")))
#else
#define KXIC_API
#endif

/* Connects the calling thread to the queue manager named (at most 48
 * characters, NUL-terminated); *hconn receives a non-zero handle. */
KXIC_API void KXCONN(const KXCHAR* qmgr_name, KXHCONN* hconn, KXLONG* cc, KXLONG* reason);
/* Ends a connection, committing its unit of work; *hconn becomes 0. */
KXIC_API void KXDISC(KXHCONN* hconn, KXLONG* cc, KXLONG* reason);
/* Commits the connection's unit of work. */
KXIC_API void KXCMIT(KXHCONN hconn, KXLONG* cc, KXLONG* reason);
/* Backs out the connection's unit of work. */
KXIC_API void KXBACK(KXHCONN hconn, KXLONG* cc, KXLONG* reason);
/* Opens the object that *od names; *od receives the resolved names. */
KXIC_API void KXOPEN(KXHCONN hconn, KXOD* od, KXLONG options, KXHOBJ* hobj, KXLONG* cc,
                     KXLONG* reason);
/* Closes an object; *hobj becomes 0. */
KXIC_API void KXCLOSE(KXHCONN hconn, KXHOBJ* hobj, KXLONG options, KXLONG* cc, KXLONG* reason);
/* Inquires attributes: integer ones into int_attrs in selector order,
 * character ones one after the other into char_attrs. */
KXIC_API void KXINQ(KXHCONN hconn, KXHOBJ hobj, KXLONG selector_count, const KXLONG* selectors,
                    KXLONG int_attr_count, KXLONG* int_attrs, KXLONG char_attr_length,
                    KXCHAR* char_attrs, KXLONG* cc, KXLONG* reason);
/* Sets attributes, laid out as for KXINQ. */
KXIC_API void KXSET(KXHCONN hconn, KXHOBJ hobj, KXLONG selector_count, const KXLONG* selectors,
                    KXLONG int_attr_count, const KXLONG* int_attrs, KXLONG char_attr_length,
                    const KXCHAR* char_attrs, KXLONG* cc, KXLONG* reason);
/* Puts one message of data_length bytes. */
KXIC_API void KXPUT(KXHCONN hconn, KXHOBJ hobj, KXMD* md, KXPMO* pmo, KXLONG data_length,
                    const void* data, KXLONG* cc, KXLONG* reason);
/* Gets (or browses) one message into buffer; *data_length receives the
 * message's full length, however much of it the buffer could take. */
KXIC_API void KXGET(KXHCONN hconn, KXHOBJ hobj, KXMD* md, KXGMO* gmo, KXLONG buffer_length,
                    void* buffer, KXLONG* data_length, KXLONG* cc, KXLONG* reason);

#ifdef __cplusplus
} /* extern "C" */
#endif

#include "kx_formats.h"
#include "kx_layout_checks.h"

#endif /* KXIC_H */
