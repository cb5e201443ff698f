// libxml2, loaded on first use. It brings ICU, whose loading and relocation are a large part
// of a start, and only a page that shows HTML needs it. So the app is not linked against
// libxml2: the few functions HtmlPage calls are defined here, and each loads libxml2 the first
// time any of them is called and goes on to its own. Without libxml2 (a broken install) a page
// reads as empty and the reason is logged once.
#include <dlfcn.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>

#include <string>

#include "engine/core/Library.hpp"
#include "engine/core/Log.hpp"

namespace {

struct Xml {
    htmlDocPtr (*readMemory)(const char*, int, const char*, const char*, int);
    xmlChar* (*buildUri)(const xmlChar*, const xmlChar*);
    xmlNodePtr (*rootElement)(const xmlDoc*);
    void (*freeDoc)(xmlDocPtr);
    xmlChar* (*getProp)(const xmlNode*, const xmlChar*);
    xmlChar* (*nodeContent)(const xmlNode*);
    xmlFreeFunc* freeFunction;  ///< libxml2's own variable
};

using engine::core::findSymbol;

const Xml* xml() {
    static Xml loaded;
    static const Xml* result = []() -> const Xml* {
        void* library = dlopen("libxml2.so.2", RTLD_NOW | RTLD_LOCAL);
        Xml& x = loaded;
        if (!library || !findSymbol(library, "htmlReadMemory", x.readMemory) ||
            !findSymbol(library, "xmlBuildURI", x.buildUri) ||
            !findSymbol(library, "xmlDocGetRootElement", x.rootElement) ||
            !findSymbol(library, "xmlFreeDoc", x.freeDoc) ||
            !findSymbol(library, "xmlGetProp", x.getProp) ||
            !findSymbol(library, "xmlNodeGetContent", x.nodeContent) ||
            !findSymbol(library, "xmlFree", x.freeFunction)) {
            const char* why = library ? "a function is missing" : dlerror();
            engine::core::log(std::string("pages unavailable: libxml2 could not be loaded: ") +
                              (why ? why : ""));
            return nullptr;
        }
        return &loaded;
    }();
    return result;
}

// Frees a string libxml2 made, with the function libxml2 frees its strings with.
void freeXmlString(void* p) {
    if (const Xml* x = xml(); x && p) (*x->freeFunction)(p);
}

}  // namespace

extern "C" {

xmlFreeFunc xmlFree = freeXmlString;

htmlDocPtr htmlReadMemory(const char* buffer, int size, const char* url, const char* encoding,
                          int options) {
    const Xml* x = xml();
    return x ? x->readMemory(buffer, size, url, encoding, options) : nullptr;
}

xmlChar* xmlBuildURI(const xmlChar* uri, const xmlChar* base) {
    const Xml* x = xml();
    return x ? x->buildUri(uri, base) : nullptr;
}

xmlNodePtr xmlDocGetRootElement(const xmlDoc* doc) {
    const Xml* x = xml();
    return x && doc ? x->rootElement(doc) : nullptr;
}

void xmlFreeDoc(xmlDocPtr doc) {
    if (const Xml* x = xml(); x && doc) x->freeDoc(doc);
}

xmlChar* xmlGetProp(const xmlNode* node, const xmlChar* name) {
    const Xml* x = xml();
    return x && node ? x->getProp(node, name) : nullptr;
}

xmlChar* xmlNodeGetContent(const xmlNode* node) {
    const Xml* x = xml();
    return x && node ? x->nodeContent(node) : nullptr;
}

}  // extern "C"
