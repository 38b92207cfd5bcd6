# e reaches c through a's PUBLIC link, but a does not reach b, which c links
# PRIVATE; d has no library.
quom_layer(a PUBLIC quom_c)
quom_layer(b)
quom_layer(c PRIVATE quom_b)
quom_layer(e PUBLIC quom_a)
