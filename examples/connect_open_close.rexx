/* connect_open_close.rexx: connects, opens a queue, closes it and
 * disconnects again, printing every result line.
 *
 * Usage: regina connect_open_close.rexx [queue-manager [queue]]
 */
parse arg qmgr queue .
if qmgr = '' then qmgr = 'DEMO.QM'
if queue = '' then queue = 'DEMO.QUEUE'

signal on novalue                  /* a misspelt name stops the script at its line */
if RxFuncAdd('ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT') <> 0 then do
  say 'failed: cannot load the ZOLKA package (libZOLKA.so)'
  exit 1
end
say ZOLKAINIT()
say ZOLKACONN(qmgr)
say ZOLKAOPEN(queue, KXOO_OUTPUT + KXOO_INQUIRE, 'handle', 'od.')
say 'handle' handle 'names' strip(od.ON) 'of type' od.OT '(fields:' od.ZLIST')'
say ZOLKACLOSE(handle, KXCO_NONE)
say ZOLKADISC()
if ZOLKA.LASTRC <> 0 then exit 1
exit 0

novalue:
  say 'failed: line' sigl 'uses' condition('D') 'before it has a value'
  exit 1
