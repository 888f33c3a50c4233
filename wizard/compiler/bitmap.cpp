// bitmap reading and checks
