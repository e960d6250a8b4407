/* put_and_get.rexx: puts three messages on a queue and gets them back.
 *
 * Usage: regina put_and_get.rexx [queue-manager [queue]]
 * The queue manager and queue must exist (kxqm create / kxqm define).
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

call check ZOLKACONN(qmgr)
options = KXOO_OUTPUT + KXOO_INPUT_SHARED + KXOO_FAIL_IF_QUIESCING
call check ZOLKAOPEN(queue, options, 'hq', 'od.')
say 'opened' strip(od.ON) 'on' qmgr

do i = 1 to 3
  msg.1 = 'Message' i 'of 3, put at' time('L')
  msg.0 = length(msg.1)
  md.FORM = 'KXSTR'              /* the data is text */
  call check ZOLKAPUT(hq, 'msg.', 'md.', 'omd.', 'pmo.', 'opmo.')
  say 'put:' msg.1 '(message id ...'c2x(right(omd.MSGID, 8))')'
end

do forever
  drop gmd. gmo.                 /* a fresh descriptor: no identifier selects */
  in.0 = 1024                    /* the buffer size */
  gmo.OPT = KXGMO_NO_WAIT
  r = ZOLKAGET(hq, 'in.', 'gmd.', 'ogmd.', 'gmo.', 'ogmo.')
  if ZOLKA.LASTAC = KXRC_NO_MSG_AVAILABLE then leave
  call check r
  say 'got:' in.1 '('in.0 'bytes, priority' ogmd.PRI')'
end
say 'queue is empty'

call check ZOLKACLOSE(hq, KXCO_NONE)
call check ZOLKADISC()
exit 0

/* Stops the script when a call did not succeed. */
check: procedure expose ZOLKA.
  parse arg line
  if ZOLKA.LASTCC <> 0 | ZOLKA.LASTRC < 0 then do
    say 'failed:' line '('value('ZOLKA.RCMAP.' || ZOLKA.LASTAC)')'
    exit 1
  end
  return

novalue:
  say 'failed: line' sigl 'uses' condition('D') 'before it has a value'
  exit 1
