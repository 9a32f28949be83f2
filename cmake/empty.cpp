// Lets a library made only of parts have one source of its own.
