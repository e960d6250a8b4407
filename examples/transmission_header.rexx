/* transmission_header.rexx: puts a message to a remote queue and looks at
 * what the queue manager made of it on the transmission queue: a
 * transmission header, laid out with ZOLKAHXT, carrying the destination
 * and the message's own descriptor, followed by the data.
 *
 * Usage: regina transmission_header.rexx [queue-manager [remote-queue [xmit-queue]]]
 */
parse arg qmgr remote xmitq .
if qmgr = '' then qmgr = 'DEMO.QM'
if remote = '' then remote = 'DEMO.REMOTE'
if xmitq = '' then xmitq = 'DEMO.QM2'

signal on novalue                  /* a misspelt name stops the script at its line */
if RxFuncAdd('ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT') <> 0 then do
  say 'failed: cannot load the ZOLKA package (libZOLKA.so)'
  exit 1
end
call ZOLKAINIT
call check ZOLKACONN(qmgr)

call check ZOLKAOPEN(remote, KXOO_OUTPUT, 'hr', 'od.')
say 'opened' remote 'which resolves to' strip(od.ON) 'on' strip(od.OQM)
msg.1 = 'bound for another queue manager'; msg.0 = length(msg.1)
md.FORM = 'KXSTR'
md.PRI = 4
call check ZOLKAPUT(hr, 'msg.', 'md.', 'omd.', 'pmo.', 'opmo.')
call check ZOLKACLOSE(hr, KXCO_NONE)

call check ZOLKAOPEN(xmitq, KXOO_BROWSE, 'hx', 'od.')
drop gmd. gmo.
gmo.OPT = KXGMO_BROWSE_FIRST
x.0 = 4096
call check ZOLKAGET(hx, 'x.', 'gmd.', 'ogmd.', 'gmo.', 'ogmo.')
say 'on' xmitq': format' strip(ogmd.FORM)',' x.0 'bytes'
call check ZOLKAHXT('x.', 'xqh.')
say 'header' xqh.NAME 'for' strip(xqh.RQN) 'on' strip(xqh.RQM)
say 'embedded descriptor: format' strip(xqh.FORM) 'priority' xqh.PRI,
    'same message id:' word('no yes', 1 + (xqh.MSGID == omd.MSGID))
say 'data:' xqh.1
call check ZOLKACLOSE(hx, KXCO_NONE)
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
