/* browse_queue.rexx: prints the length and data of every message of a
 * queue, without removing any, with ZOLKABROWSE (which returns the data
 * only; ZOLKAGET with the browse options returns each descriptor too).
 *
 * Usage: regina browse_queue.rexx [queue-manager [queue]]
 */
parse arg qmgr queue .
if qmgr = '' then qmgr = 'DEMO.QM'
if queue = '' then queue = 'DEMO.QUEUE'

signal on novalue                  /* a misspelt name stops the script at its line */
if RxFuncAdd('ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT') <> 0 then do
  say 'failed: cannot load the ZOLKA package (libZOLKA.so)'
  exit 1
end
call ZOLKAINIT
if word(ZOLKACONN(qmgr), 1) <> 0 then call fail
if word(ZOLKAOPEN(queue, KXOO_BROWSE + KXOO_INQUIRE, 'h', 'od.'), 1) <> 0 then call fail
call ZOLKAINQ h, KXIA_CURRENT_Q_DEPTH, 'depth'
say 'queue' queue 'holds' depth 'message(s)'

count = 0
do forever
  msg.0 = 256                      /* longer messages are shown cut */
  r = ZOLKABROWSE(h, 'msg.')
  if ZOLKA.LASTAC = KXRC_NO_MSG_AVAILABLE then leave
  if ZOLKA.LASTCC = KXCC_FAILED then call fail
  count = count + 1
  shown = msg.1
  if ZOLKA.LASTAC = KXRC_TRUNCATED_MSG_ACCEPTED then shown = shown '...'
  say right(count, 4)':' msg.0 'bytes:' shown
end
say count 'message(s) browsed'
call ZOLKACLOSE h, KXCO_NONE
call ZOLKADISC
exit 0

fail:
  say 'failed:' ZOLKA.LASTMSG '('value('ZOLKA.RCMAP.' || ZOLKA.LASTAC)')'
  exit 1

novalue:
  say 'failed: line' sigl 'uses' condition('D') 'before it has a value'
  exit 1
