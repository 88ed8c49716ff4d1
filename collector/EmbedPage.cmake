# cmake -DIN=page.html -DOUT=page.cpp -P EmbedPage.cmake: the page as one C++ string.
file(READ ${IN} text)
file(WRITE ${OUT}.tmp "namespace rs::collector {\nextern const char* const kDesignersPage;\nconst char* const kDesignersPage = R\"rspage(${text})rspage\";\n}\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
