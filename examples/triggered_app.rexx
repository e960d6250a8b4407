/* triggered_app.rexx: an application started by a trigger monitor.  Its one
 * argument is the trigger data (the PL string of ZOLKATM); it lays that out
 * with ZOLKATM, says what started it and gets the messages waiting on the
 * triggered queue.
 *
 * Usage: regina triggered_app.rexx TRIGGER-DATA   (normally from trigger_monitor.rexx)
 */
pl = arg(1)
signal on novalue                  /* a misspelt name stops the script at its line */
if RxFuncAdd('ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT') <> 0 then do
  say 'failed: cannot load the ZOLKA package (libZOLKA.so)'
  exit 1
end
call ZOLKAINIT

call check ZOLKATM(pl, 'td.')
say 'triggered_app: started for queue' strip(td.QN) 'by process' strip(td.PN),
    'with trigger data' "'"strip(td.TD)"'" 'on' strip(td.QM)

call check ZOLKACONN(strip(td.QM))
call check ZOLKAOPEN(strip(td.QN), KXOO_INPUT_SHARED, 'hq', 'od.')
count = 0
do forever
  drop md. gmo.
  msg.0 = 4096
  r = ZOLKAGET(hq, 'msg.', 'md.', 'omd.', 'gmo.', 'ogmo.')
  if ZOLKA.LASTAC = KXRC_NO_MSG_AVAILABLE then leave
  call check r
  count = count + 1
end
say 'triggered_app: got' count 'message(s)'
call check ZOLKACLOSE(hq, KXCO_NONE)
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
