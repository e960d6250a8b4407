/* dead_letter_handler.rexx: takes the messages off the dead-letter queue,
 * reads their dead-letter header with ZOLKAHXT and puts each back on the
 * queue it was meant for, without the header and with its own format.
 * All of it happens in one unit of work: a message that still cannot be
 * put makes the handler back out and leave everything where it was.
 *
 * Usage: regina dead_letter_handler.rexx [queue-manager [dead-letter-queue]]
 */
parse arg qmgr dlq .
if qmgr = '' then qmgr = 'DEMO.QM'
if dlq = '' then dlq = 'KX.DEAD.LETTER.QUEUE'

signal on novalue                  /* a misspelt name stops the script at its line */
if RxFuncAdd('ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT') <> 0 then do
  say 'failed: cannot load the ZOLKA package (libZOLKA.so)'
  exit 1
end
call ZOLKAINIT
call check ZOLKACONN(qmgr)
call check ZOLKAOPEN(dlq, KXOO_INPUT_SHARED, 'hdlq', 'od.')

count = 0
do forever
  drop md. gmo.
  gmo.OPT = KXGMO_SYNCPOINT
  dead.0 = 65536
  r = ZOLKAGET(hdlq, 'dead.', 'md.', 'omd.', 'gmo.', 'ogmo.')
  if ZOLKA.LASTAC = KXRC_NO_MSG_AVAILABLE then leave
  call check r
  drop dlh.
  call check ZOLKAHXT('dead.', 'dlh.')
  dest = strip(dlh.DQN)
  say 'dead letter for' dest 'on' strip(dlh.DQM) '(reason' dlh.REA value('ZOLKA.RCMAP.' || dlh.REA)'):' dlh.1
  /* The message as it was: its descriptor, with the format of its data. */
  drop pmd.
  pmd.FORM = dlh.FORM
  pmd.CID = omd.CID
  pmd.PRI = omd.PRI
  pmd.PER = omd.PER
  call check ZOLKAOPEN(dest, KXOO_OUTPUT, 'hdest', 'dod.')
  pmo.OPT = KXPMO_SYNCPOINT
  call check ZOLKAPUT(hdest, 'dlh.', 'pmd.', 'opmd.', 'pmo.', 'opmo.')
  call check ZOLKACLOSE(hdest, KXCO_NONE)
  count = count + 1
end
call check ZOLKACMIT()
say 'put back' count 'message(s)'
call check ZOLKACLOSE(hdlq, KXCO_NONE)
call check ZOLKADISC()
exit 0

check: procedure expose ZOLKA.
  parse arg line
  if ZOLKA.LASTCC <> 0 | ZOLKA.LASTRC < 0 then do
    say 'failed:' line '('value('ZOLKA.RCMAP.' || ZOLKA.LASTAC)')'
    call ZOLKABACK
    exit 1
  end
  return

novalue:
  say 'failed: line' sigl 'uses' condition('D') 'before it has a value'
  exit 1
