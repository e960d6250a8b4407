/* drain_in_batches.rexx: empties a queue under syncpoint, committing after
 * every batch, so a failure part-way loses nothing: the messages of an
 * uncommitted batch go back to the queue.
 *
 * Usage: regina drain_in_batches.rexx [queue-manager [queue [batch-size]]]
 */
parse arg qmgr queue batch .
if qmgr = '' then qmgr = 'DEMO.QM'
if queue = '' then queue = 'DEMO.QUEUE'
if batch = '' then batch = 10

signal on novalue                  /* a misspelt name stops the script at its line */
if RxFuncAdd('ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT') <> 0 then do
  say 'failed: cannot load the ZOLKA package (libZOLKA.so)'
  exit 1
end
call ZOLKAINIT
call check ZOLKACONN(qmgr)
call check ZOLKAOPEN(queue, KXOO_INPUT_SHARED, 'h', 'od.')

total = 0; batches = 0; inbatch = 0
do forever
  drop md.
  gmo.OPT = KXGMO_SYNCPOINT + KXGMO_NO_WAIT
  msg.0 = 65536
  r = ZOLKAGET(h, 'msg.', 'md.', 'omd.', 'gmo.', 'ogmo.')
  if ZOLKA.LASTAC = KXRC_NO_MSG_AVAILABLE then leave
  call check r
  total = total + 1; inbatch = inbatch + 1
  if inbatch = batch then do
    call check ZOLKACMIT()
    batches = batches + 1; inbatch = 0
  end
end
if inbatch > 0 then do
  call check ZOLKACMIT()
  batches = batches + 1
end
say 'drained' total 'message(s) in' batches 'batch(es) of up to' batch
call check ZOLKACLOSE(h, KXCO_NONE)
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
