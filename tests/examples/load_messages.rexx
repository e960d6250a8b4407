/* load_messages.rexx: puts COUNT numbered messages on a queue.
 * Usage: regina load_messages.rexx queue-manager queue count */
parse arg qmgr queue count .
signal on novalue                  /* a misspelt name stops the script at its line */
if RxFuncAdd('ZOLKAINIT', 'ZOLKA', 'ZOLKAINIT') <> 0 then do
  say 'failed: cannot load the ZOLKA package (libZOLKA.so)'
  exit 1
end
call ZOLKAINIT
if word(ZOLKACONN(qmgr), 1) <> 0 then exit 1
if word(ZOLKAOPEN(queue, KXOO_OUTPUT, 'h', 'od.'), 1) <> 0 then exit 1
do i = 1 to count
  msg.1 = 'message number' i; msg.0 = length(msg.1)
  if word(ZOLKAPUT(h, 'msg.', 'md.', 'omd.', 'pmo.', 'opmo.'), 1) <> 0 then exit 1
end
call ZOLKACLOSE h, 0
call ZOLKADISC
exit 0

novalue:
  say 'failed: line' sigl 'uses' condition('D') 'before it has a value'
  exit 1
