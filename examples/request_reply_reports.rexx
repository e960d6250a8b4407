/* request_reply_reports.rexx: a request that asks the queue manager to
 * confirm its arrival and its delivery.
 *
 * The requester puts a request with the report options KXRO_COA (confirm
 * on arrival) and KXRO_COD (confirm on delivery) and its reply queue.  The
 * queue manager sends a report to that queue as soon as the request is on
 * its queue, and another when the replier takes it; each report carries
 * the request's message identifier as its correlation identifier, so the
 * requester picks out the reports on its own request, then the reply.
 *
 * Usage: regina request_reply_reports.rexx [queue-manager [request-queue [reply-queue]]]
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

/* The requester asks, and asks for reports: arrival without data,
   delivery with the first 100 bytes of the request. */
msg.1 = 'What is 6 times 7?'; msg.0 = length(msg.1)
md.MSG = KXMT_REQUEST
md.RTOQ = replies
md.REP = KXRO_COA + KXRO_COD_WITH_DATA
call check ZOLKAPUT(hreq, 'msg.', 'md.', 'sent.', 'pmo.', 'opmo.')
say 'request:' msg.1
call show_report 'arrival'

/* The replier takes the request, which confirms its delivery, and answers. */
req.0 = 200
call check ZOLKAGET(hreq, 'req.', 'none.', 'rmd.', 'gmo.', 'ogmo.')
call show_report 'delivery'
answer.1 = 'The answer is' 6 * 7; answer.0 = length(answer.1)
reply.MSG = KXMT_REPLY
reply.CID = rmd.MSGID
call check ZOLKAPUT(hrep, 'answer.', 'reply.', 'rsent.', 'pmo.', 'opmo.')

/* The requester gets the reply to its own request. */
drop want. got.
want.CID = sent.MSGID
wait.OPT = KXGMO_WAIT; wait.WAIT = 5000
got.0 = 200
call check ZOLKAGET(hrep, 'got.', 'want.', 'gmd.', 'wait.', 'owait.')
say 'reply:' got.1

call check ZOLKACLOSE(hreq, KXCO_NONE)
call check ZOLKACLOSE(hrep, KXCO_NONE)
call check ZOLKADISC()
exit 0

/* Gets the next report on the request from the reply queue and prints it:
   its feedback by name, who sent it and the data it carries. */
show_report:
  parse arg what
  drop want. got.
  want.CID = sent.MSGID
  wait.OPT = KXGMO_WAIT; wait.WAIT = 5000
  got.0 = 200
  call check ZOLKAGET(hrep, 'got.', 'want.', 'gmd.', 'wait.', 'owait.')
  if gmd.MSG <> KXMT_REPORT then do
    say 'failed: expected a report, got message type' gmd.MSG
    exit 1
  end
  select
    when gmd.FBK = KXFB_COA then feedback = 'KXFB_COA'
    when gmd.FBK = KXFB_COD then feedback = 'KXFB_COD'
    otherwise feedback = gmd.FBK
  end
  line = 'report of' what':' feedback 'from' strip(gmd.PAN) 'with' got.0 'byte(s) of data'
  if got.0 > 0 then line = line || ':' got.1
  say line
  return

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
