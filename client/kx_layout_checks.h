/* kx_layout_checks.h: compile-time proof that every record and message
 * format of kxic.h has its fixed size and field offsets.  A layout that
 * drifts breaks the build, not the byte exchange with the queue manager. */
#ifndef KX_LAYOUT_CHECKS_H
#define KX_LAYOUT_CHECKS_H

#ifdef __cplusplus
/* C++ and C11 spell the assertion differently, and kxic.h serves both languages. */
#define KX_ASSERT(cond, what) static_assert(cond, what)
#else
#define KX_ASSERT(cond, what) _Static_assert(cond, what)
#endif
/* The failure text is built from the arguments: KX_AT(KXOD, Version, 4) reports "KXOD.Version".
   Both sizeof and offsetof need complete types, so this header comes after the records. */
#define KX_AT(type, field, offset) KX_ASSERT(offsetof(type, field) == (offset), #type "." #field)

/* The size catches a field added at the end, the offsets catch fields that moved. Here 12 bytes of
   identifier and integers, three names of 48 and a user id of 12 make 168. */
KX_ASSERT(sizeof(KXOD) == 168, "KXOD size");
KX_AT(KXOD, Version, 4);
KX_AT(KXOD, ObjectType, 8);
KX_AT(KXOD, ObjectName, 12);
KX_AT(KXOD, ObjectQMgrName, 60);
KX_AT(KXOD, DynamicQName, 108);
KX_AT(KXOD, AlternateUserId, 156);

/* The last field starts at 320 and takes 4 bytes, giving 324. KXXQH embeds this record, so a
   change of size breaks its check as well. */
KX_ASSERT(sizeof(KXMD) == 324, "KXMD size");
KX_AT(KXMD, Report, 8);
KX_AT(KXMD, MsgType, 12);
KX_AT(KXMD, Expiry, 16);
KX_AT(KXMD, Feedback, 20);
KX_AT(KXMD, Encoding, 24);
KX_AT(KXMD, CodedCharSetId, 28);
KX_AT(KXMD, Format, 32);
KX_AT(KXMD, Priority, 40);
KX_AT(KXMD, Persistence, 44);
/* 48 plus 24 bytes of MsgId gives 72 for CorrelId, and 24 more give 96 for BackoutCount. */
KX_AT(KXMD, MsgId, 48);
KX_AT(KXMD, CorrelId, 72);
KX_AT(KXMD, BackoutCount, 96);
KX_AT(KXMD, ReplyToQ, 100);
KX_AT(KXMD, ReplyToQMgr, 148);
KX_AT(KXMD, UserIdentifier, 196);
KX_AT(KXMD, AccountingToken, 208);
KX_AT(KXMD, ApplIdentityData, 240);
KX_AT(KXMD, PutApplType, 272);
KX_AT(KXMD, PutApplName, 276);
KX_AT(KXMD, PutDate, 304);
KX_AT(KXMD, PutTime, 312);
KX_AT(KXMD, ApplOriginData, 320);

/* Eight 4-byte fields make 32, and two names of 48 bring it to 128. */
KX_ASSERT(sizeof(KXPMO) == 128, "KXPMO size");
KX_AT(KXPMO, Options, 8);
KX_AT(KXPMO, Timeout, 12);
KX_AT(KXPMO, Context, 16);
KX_AT(KXPMO, KnownDestCount, 20);
KX_AT(KXPMO, UnknownDestCount, 24);
KX_AT(KXPMO, InvalidDestCount, 28);
KX_AT(KXPMO, ResolvedQName, 32);
KX_AT(KXPMO, ResolvedQMgrName, 80);

KX_ASSERT(sizeof(KXGMO) == 72, "KXGMO size");
KX_AT(KXGMO, Options, 8);
KX_AT(KXGMO, WaitInterval, 12);
KX_AT(KXGMO, Signal1, 16);
KX_AT(KXGMO, Signal2, 20);
KX_AT(KXGMO, ResolvedQName, 24);

KX_ASSERT(sizeof(KXDLH) == 172, "KXDLH size");
KX_AT(KXDLH, Reason, 8);
KX_AT(KXDLH, DestQName, 12);
KX_AT(KXDLH, DestQMgrName, 60);
KX_AT(KXDLH, Encoding, 108);
KX_AT(KXDLH, CodedCharSetId, 112);
KX_AT(KXDLH, Format, 116);
KX_AT(KXDLH, PutApplType, 124);
KX_AT(KXDLH, PutApplName, 128);
KX_AT(KXDLH, PutDate, 156);
KX_AT(KXDLH, PutTime, 164);

/* The descriptor starts at 104, and 104 + 324 = 428. */
KX_ASSERT(sizeof(KXXQH) == 428, "KXXQH size");
KX_AT(KXXQH, RemoteQName, 8);
KX_AT(KXXQH, RemoteQMgrName, 56);
KX_AT(KXXQH, MsgDesc, 104);

KX_ASSERT(sizeof(KXCFH) == 36, "KXCFH size");
KX_AT(KXCFH, Command, 12);
KX_AT(KXCFH, Reason, 28);
KX_AT(KXCFH, ParameterCount, 32);
KX_ASSERT(sizeof(KXCFIN) == 16, "KXCFIN size");
/* Only the fixed part counts; the text that follows the record is outside sizeof. */
KX_ASSERT(sizeof(KXCFST) == 20, "KXCFST size");
KX_ASSERT(sizeof(KXCFIL) == 16, "KXCFIL size");
KX_ASSERT(sizeof(KXCFSL) == 24, "KXCFSL size");

KX_ASSERT(sizeof(KXTM) == 684, "KXTM size");
KX_AT(KXTM, QName, 8);
KX_AT(KXTM, ProcessName, 56);
KX_AT(KXTM, TriggerData, 104);
KX_AT(KXTM, ApplType, 168);
KX_AT(KXTM, ApplId, 172);
KX_AT(KXTM, EnvData, 428);
KX_AT(KXTM, UserData, 556);

/* Version and ApplType are four characters here instead of integers, so the offsets match those of
   KXTM up to 684. There QMgrName adds its 48 bytes, making 732. */
KX_ASSERT(sizeof(KXTMC2) == 732, "KXTMC2 size");
KX_AT(KXTMC2, QName, 8);
KX_AT(KXTMC2, TriggerData, 104);
KX_AT(KXTMC2, ApplType, 168);
KX_AT(KXTMC2, ApplId, 172);
KX_AT(KXTMC2, EnvData, 428);
KX_AT(KXTMC2, UserData, 556);
KX_AT(KXTMC2, QMgrName, 684);

#undef KX_AT
#undef KX_ASSERT

#endif /* KX_LAYOUT_CHECKS_H */
