QV 3 resident helper stand-in.
