/* trigger_monitor.rexx: a trigger monitor.  Waits for trigger messages on
 * an initiation queue, lays each out with ZOLKATM and starts the
 * application its process definition names, passing the trigger data
 * (the PL string) as the application's one argument.
 *
 * Usage: regina trigger_monitor.rexx [queue-manager [initiation-queue [seconds]]]
 * Ends when no trigger message has come for the given seconds (default 5);
 * with 0 it waits for ever, as a service does, until SIGINT or SIGTERM
 * stops it: the wait ends at once, Regina raises HALT, and the monitor
 * closes the queue and disconnects before it ends with return code 0.
 *
 * Starting safely: the application id and the trigger data come from a
 * message, so they never become shell syntax.  ADDRESS SYSTEM runs its
 * command through /bin/sh; this monitor therefore accepts an application
 * id only when it is a plain path (letters, digits and _ . / -, not
 * starting with '-'), accepts trigger data only when it is printable
 * text, and passes each of them as one single-quoted word, with every
 * quote inside written as '\''.  Application type KXAT_SCRIPT (4) runs
 * the id with regina, KXAT_POSIX (1) runs it as a program; other types
 * are refused.  The application runs to its end before the next trigger
 * message is read.
 */
parse arg qmgr initq seconds .
if qmgr = '' then qmgr = 'DEMO.QM'
if initq = '' then initq = 'KX.DEFAULT.INITIATION.QUEUE'
if seconds = '' then seconds = 5

signal on novalue                  /* a misspelt name stops the script at its line */
if RxFuncAdd('ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT') <> 0 then do
  say 'failed: cannot load the ZOLKA package (libZOLKA.so)'
  exit 1
end
call ZOLKAINIT

started = 0
hinit = 0
signal on halt name stop            /* SIGINT or SIGTERM: end cleanly */
call check ZOLKACONN(qmgr)
call check ZOLKAOPEN(initq, KXOO_INPUT_SHARED + KXOO_FAIL_IF_QUIESCING, 'hinit', 'od.')
say 'monitoring' initq 'on' qmgr

do forever
  drop md. gmo.
  gmo.OPT = KXGMO_WAIT + KXGMO_FAIL_IF_QUIESCING
  gmo.WAIT = seconds * 1000
  if seconds = 0 then gmo.WAIT = KXWI_UNLIMITED
  tm.0 = 1000
  r = ZOLKAGET(hinit, 'tm.', 'md.', 'omd.', 'gmo.', 'ogmo.')
  if ZOLKA.LASTAC = KXRC_NO_MSG_AVAILABLE then leave
  call check r
  call check ZOLKATM('tm.', 'trig.')
  say 'trigger for queue' strip(trig.QN) 'process' strip(trig.PN) 'type' trig.AT
  if start_application(trig.AT, strip(trig.AID), trig.PL) then started = started + 1
end
say 'no trigger message for' seconds 'seconds;' started 'application(s) started'

call check ZOLKACLOSE(hinit, KXCO_NONE)
call check ZOLKADISC()
exit 0

/* Stopped by a signal, most likely in the middle of its wait. */
stop:
say 'stopped by a signal;' started 'application(s) started'
call ZOLKACLOSE hinit, KXCO_NONE
call ZOLKADISC
exit 0

/* Starts one application; returns 1 if it was started. */
start_application: procedure expose KXAT_SCRIPT KXAT_POSIX
  parse arg type, applid, pl
  safe_path = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./-'
  if applid = '' | verify(applid, safe_path) <> 0 | left(applid, 1) = '-' then do
    say 'refused: application id' quoted(applid) 'is not a plain path'
    return 0
  end
  if verify(pl, xrange('20'x, '7E'x)) <> 0 then do
    say 'refused: the trigger data holds characters that are not printable'
    return 0
  end
  select
    when type = KXAT_SCRIPT then command = 'regina' quoted(applid) quoted(pl)
    when type = KXAT_POSIX then command = quoted(applid) quoted(pl)
    otherwise
      say 'refused: application type' type 'is not one this monitor starts'
      return 0
  end
  address system command
  if rc <> 0 then say 'application' applid 'ended with return code' rc
  return 1

/* One shell word: the text in single quotes, each quote as '\''. */
quoted: procedure
  parse arg text
  return "'" || changestr("'", text, "'\''") || "'"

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
