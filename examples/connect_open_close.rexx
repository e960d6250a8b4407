/* connect_open_close.rexx: connects, opens a queue, closes it and
 * disconnects again, printing every result line.
 *
 * Usage: regina connect_open_close.rexx [queue-manager [queue]]
 */
parse arg qmgr queue .
if qmgr = '' then qmgr = 'DEMO.QM'
if queue = '' then queue = 'DEMO.QUEUE'

call RxFuncAdd 'ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT'
say ZOLKAINIT()
say ZOLKACONN(qmgr)
say ZOLKAOPEN(queue, KXOO_OUTPUT + KXOO_INQUIRE, 'handle', 'od.')
say 'handle' handle 'names' strip(od.ON) 'of type' od.OT '(fields:' od.ZLIST')'
say ZOLKACLOSE(handle, KXCO_NONE)
say ZOLKADISC()
if ZOLKA.LASTRC <> 0 then exit 1
exit 0
