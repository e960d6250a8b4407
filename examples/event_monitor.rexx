/* event_monitor.rexx: prints the event messages waiting on the queue
 * manager's event queues, laid out with ZOLKAEVENT.
 *
 * Usage: regina event_monitor.rexx [queue-manager [provoke]]
 * With 'provoke' it first causes a few events of its own: it opens a queue
 * that does not exist, puts to DEMO.LOCKED (puts inhibited) and fills
 * DEMO.SMALL (a queue of three messages watching its depth).  The queue
 * manager reports only the events switched on with kxqm alter-qmgr.
 */
parse arg qmgr provoke .
if qmgr = '' then qmgr = 'DEMO.QM'

signal on novalue                  /* a misspelt name stops the script at its line */
if RxFuncAdd('ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT') <> 0 then do
  say 'failed: cannot load the ZOLKA package (libZOLKA.so)'
  exit 1
end
call ZOLKAINIT
call check ZOLKACONN(qmgr)

if provoke = 'provoke' then do
  call ZOLKAOPEN 'NO.SUCH.QUEUE', KXOO_OUTPUT, 'hnone', 'od.'
  say 'open NO.SUCH.QUEUE:' value('ZOLKA.RCMAP.' || ZOLKA.LASTAC)
  call check ZOLKAOPEN('DEMO.LOCKED', KXOO_OUTPUT, 'hlocked', 'od.')
  msg.1 = 'knock knock'; msg.0 = length(msg.1)
  call ZOLKAPUT hlocked, 'msg.', 'md.', 'omd.', 'pmo.', 'opmo.'
  say 'put DEMO.LOCKED:' value('ZOLKA.RCMAP.' || ZOLKA.LASTAC)
  call check ZOLKAOPEN('DEMO.SMALL', KXOO_OUTPUT, 'hsmall', 'od.')
  do i = 1 to 4
    call ZOLKAPUT hsmall, 'msg.', 'md.', 'omd.', 'pmo.', 'opmo.'
    say 'put DEMO.SMALL' i':' value('ZOLKA.RCMAP.' || ZOLKA.LASTAC)
  end
end

total = 0
do q = 1 to 3
  queue = word('KX.QMGR.EVENT KX.PERFM.EVENT KX.CHANNEL.EVENT', q)
  call check ZOLKAOPEN(queue, KXOO_INPUT_SHARED, 'hev', 'od.')
  do forever
    drop md. gmo.
    ev.0 = 4096
    r = ZOLKAGET(hev, 'ev.', 'md.', 'omd.', 'gmo.', 'ogmo.')
    if ZOLKA.LASTAC = KXRC_NO_MSG_AVAILABLE then leave
    call check r
    drop e.
    call check ZOLKAEVENT('ev.', 'e.')
    total = total + 1
    line = queue':' e.NAME '(reason' e.REA')'
    /* Every parameter the event carried, under its short name. */
    do w = 4 to words(e.ZLIST)
      suffix = word(e.ZLIST, w)
      line = line suffix'='strip(value('e.' || suffix))
    end
    say line
  end
  call check ZOLKACLOSE(hev, KXCO_NONE)
end
say total 'event(s)'
call check ZOLKADISC()
exit 0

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
