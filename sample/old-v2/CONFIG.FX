QV 2 run-time settings stand-in.
