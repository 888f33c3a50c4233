// sprite compiler
