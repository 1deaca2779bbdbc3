QV 2 start helper stand-in.
