# Signal file
TIME A B CLK Y N X Q C0 C1 _err_ 
