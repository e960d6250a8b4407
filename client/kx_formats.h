/* kx_formats.h: layouts of the messages that a queue manager produces itself.
 *
 * Dead-letter and transmission-queue headers stand in front of the data of
 * a message; event messages are a header followed by parameter records;
 * trigger messages tell a monitor which application to start, and the
 * character form of the trigger data is what that application receives.
 * Integers are 32-bit in the byte order of the machine; character fields are
 * blank-padded and carry no terminator.  Included by kxic.h.
 */
#ifndef KX_FORMATS_H
#define KX_FORMATS_H

#ifdef __cplusplus
extern "C" {
#endif

#define KXDLH_STRUC_ID "DLH "
#define KXXQH_STRUC_ID "XQH "
#define KXTM_STRUC_ID "TM  "
#define KXTMC_STRUC_ID "TMC "
#define KXTMC_VERSION_2 "   2"
#define KXDLH_VERSION_1 1
#define KXXQH_VERSION_1 1
#define KXTM_VERSION_1 1

/* Format names that tell what the data of a message starts with. */
#define KXFMT_NONE "        "
#define KXFMT_STRING "KXSTR   "
#define KXFMT_DEAD_LETTER_HEADER "KXDEAD  "
#define KXFMT_XMIT_Q_HEADER "KXXMIT  "
#define KXFMT_EVENT "KXEVENT "
#define KXFMT_TRIGGER "KXTRIG  "

/* Dead-letter header, 172 bytes. */
typedef struct KXDLH {
  KXCHAR Structid[4];
  KXLONG Version;
  KXLONG Reason;
  KXCHAR DestQName[48];
  KXCHAR DestQMgrName[48];
  KXLONG Encoding;
  KXLONG CodedCharSetId;
  KXCHAR Format[8];
  KXLONG PutApplType;
  KXCHAR PutApplName[28];
  KXCHAR PutDate[8];
  KXCHAR PutTime[8];
} KXDLH;

/* Transmission-queue header, 428 bytes, with the descriptor of the message
 * as it was originally put. */
typedef struct KXXQH {
  KXCHAR Structid[4];
  KXLONG Version;
  KXCHAR RemoteQName[48];
  KXCHAR RemoteQMgrName[48];
  KXMD MsgDesc;
} KXXQH;

/* Event (command-format) header, 36 bytes. */
typedef struct KXCFH {
  KXLONG Type;
  KXLONG StrucLength;
  KXLONG Version;
  KXLONG Command;
  KXLONG MsgSeqNumber;
  KXLONG Control;
  KXLONG CompCode;
  KXLONG Reason;
  KXLONG ParameterCount;
} KXCFH;

/* Integer parameter, 16 bytes. */
typedef struct KXCFIN {
  KXLONG Type;
  KXLONG StrucLength;
  KXLONG Parameter;
  KXLONG Value;
} KXCFIN;

/* String parameter: 20 fixed bytes, then StringLength bytes of text. */
typedef struct KXCFST {
  KXLONG Type;
  KXLONG StrucLength;
  KXLONG Parameter;
  KXLONG CodedCharSetId;
  KXLONG StringLength;
} KXCFST;

/* Integer-list parameter: 16 fixed bytes, then Count integers. */
typedef struct KXCFIL {
  KXLONG Type;
  KXLONG StrucLength;
  KXLONG Parameter;
  KXLONG Count;
} KXCFIL;

/* String-list parameter: 24 fixed bytes, then Count strings of StringLength
 * bytes each. */
typedef struct KXCFSL {
  KXLONG Type;
  KXLONG StrucLength;
  KXLONG Parameter;
  KXLONG CodedCharSetId;
  KXLONG Count;
  KXLONG StringLength;
} KXCFSL;

/* Trigger message, 684 bytes. */
typedef struct KXTM {
  KXCHAR Structid[4];
  KXLONG Version;
  KXCHAR QName[48];
  KXCHAR ProcessName[48];
  KXCHAR TriggerData[64];
  KXLONG ApplType;
  KXCHAR ApplId[256];
  KXCHAR EnvData[128];
  KXCHAR UserData[128];
} KXTM;

/* Trigger data in character form, 732 bytes: what a triggered application
 * is started with. */
typedef struct KXTMC2 {
  KXCHAR Structid[4];
  KXCHAR Version[4];
  KXCHAR QName[48];
  KXCHAR ProcessName[48];
  KXCHAR TriggerData[64];
  KXCHAR ApplType[4];
  KXCHAR ApplId[256];
  KXCHAR EnvData[128];
  KXCHAR UserData[128];
  KXCHAR QMgrName[48];
} KXTMC2;

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* KX_FORMATS_H */
