/* request_reply.rexx: a requester and a replier on two queues.
 *
 * The requester puts a request naming its reply queue, the replier gets it
 * and answers with the request's message identifier as the correlation
 * identifier, and the requester gets exactly that reply by correlation.
 *
 * Usage: regina request_reply.rexx [queue-manager [request-queue [reply-queue]]]
 */
parse arg qmgr requests replies .
if qmgr = '' then qmgr = 'DEMO.QM'
if requests = '' then requests = 'DEMO.REQUESTS'
if replies = '' then replies = 'DEMO.REPLIES'

signal on novalue                  /* a misspelt name stops the script at its line */
if RxFuncAdd('ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT') <> 0 then do
  say 'failed: cannot load the ZOLKA package (libZOLKA.so)'
  exit 1
end
call ZOLKAINIT
call check ZOLKACONN(qmgr)
call check ZOLKAOPEN(requests, KXOO_OUTPUT + KXOO_INPUT_SHARED, 'hreq', 'od.')
call check ZOLKAOPEN(replies, KXOO_OUTPUT + KXOO_INPUT_SHARED, 'hrep', 'od.')

/* The requester asks. */
msg.1 = 'What is 6 times 7?'; msg.0 = length(msg.1)
md.MSG = KXMT_REQUEST
md.RTOQ = replies
call check ZOLKAPUT(hreq, 'msg.', 'md.', 'sent.', 'pmo.', 'opmo.')
say 'request:' msg.1

/* The replier answers, correlating the reply with the request. */
req.0 = 200
call check ZOLKAGET(hreq, 'req.', 'none.', 'rmd.', 'gmo.', 'ogmo.')
answer.1 = 'The answer is' 6 * 7; answer.0 = length(answer.1)
reply.MSG = KXMT_REPLY
reply.CID = rmd.MSGID
call check ZOLKAOPEN(strip(rmd.RTOQ), KXOO_OUTPUT, 'hback', 'od2.')
call check ZOLKAPUT(hback, 'answer.', 'reply.', 'rsent.', 'pmo.', 'opmo.')
call check ZOLKACLOSE(hback, KXCO_NONE)

/* The requester waits for the reply to its own request only. */
want.CID = sent.MSGID
wait.OPT = KXGMO_WAIT
wait.WAIT = 5000
got.0 = 200
call check ZOLKAGET(hrep, 'got.', 'want.', 'gmd.', 'wait.', 'owait.')
if gmd.CID <> sent.MSGID then do
  say 'reply is not correlated with the request'
  exit 1
end
say 'reply:' got.1 '(correlated with the request)'

call check ZOLKACLOSE(hreq, KXCO_NONE)
call check ZOLKACLOSE(hrep, KXCO_NONE)
call check ZOLKADISC()
exit 0

check: procedure expose ZOLKA.
  parse arg line
  if ZOLKA.LASTCC <> 0 | ZOLKA.LASTRC < 0 then do
    say 'failed:' line
    exit 1
  end
  return

novalue:
  say 'failed: line' sigl 'uses' condition('D') 'before it has a value'
  exit 1
