/* queue_depth_report.rexx: a table of queues with their depths, how full
 * they are and who has them open, read with ZOLKAINQ.
 *
 * Usage: regina queue_depth_report.rexx [queue-manager [queue ...]]
 * Without queue names it reports the demo queues and the dead-letter queue.
 */
parse arg qmgr queues
if qmgr = '' then qmgr = 'DEMO.QM'
if queues = '' then queues = 'DEMO.QUEUE DEMO.REQUESTS DEMO.REPLIES KX.DEAD.LETTER.QUEUE'

signal on novalue                  /* a misspelt name stops the script at its line */
if RxFuncAdd('ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT') <> 0 then do
  say 'failed: cannot load the ZOLKA package (libZOLKA.so)'
  exit 1
end
call ZOLKAINIT
if word(ZOLKACONN(qmgr), 1) <> 0 then do
  say 'failed: cannot connect to' qmgr '('value('ZOLKA.RCMAP.' || ZOLKA.LASTAC)')'
  exit 1
end

say left('queue', 24) right('depth', 7) right('max', 7) right('full', 6) ,
    right('in', 4) right('out', 4) ' description'
total = 0
do i = 1 to words(queues)
  queue = word(queues, i)
  if word(ZOLKAOPEN(queue, KXOO_INQUIRE, 'h', 'od.'), 1) <> 0 then do
    say left(queue, 24) '  (cannot be opened:' value('ZOLKA.RCMAP.' || ZOLKA.LASTAC)')'
    iterate
  end
  call ZOLKAINQ h, KXIA_CURRENT_Q_DEPTH, 'depth'
  call ZOLKAINQ h, KXIA_MAX_Q_DEPTH, 'maxdepth'
  call ZOLKAINQ h, KXIA_OPEN_INPUT_COUNT, 'readers'
  call ZOLKAINQ h, KXIA_OPEN_OUTPUT_COUNT, 'writers'
  call ZOLKAINQ h, KXCA_Q_DESC, 'description'
  full = '-'
  if maxdepth > 0 then full = format(100 * depth / maxdepth, , 1) || '%'
  /* Our own inquiring handle counts as neither reader nor writer. */
  say left(queue, 24) right(depth, 7) right(maxdepth, 7) right(full, 6) ,
      right(readers, 4) right(writers, 4) ' 'strip(description)
  total = total + depth
  call ZOLKACLOSE h, KXCO_NONE
end
say total 'message(s) in' words(queues) 'queue(s)'
call ZOLKADISC
exit 0

novalue:
  say 'failed: line' sigl 'uses' condition('D') 'before it has a value'
  exit 1
