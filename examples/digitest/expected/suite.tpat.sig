# Signal file
TIME _err_ 
