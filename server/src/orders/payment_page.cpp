/*
 * Renders the order payment page and the order-not-found page as whole HTML documents.
 * paymentPageHtml builds table rows from the view, and row escapes each label and value. It then
 * adds either a paid notice or a POST form aimed at confirmPath. pageShell wraps any body in the
 * shared head, inline style sheet and main element.
 */
#include "orders/payment_page.h"

#include "web/html_escape.h"

namespace nimbrel::server {

namespace {

std::string pageShell(std::string_view title, const std::string& body) {
    // Only the title is escaped here; body goes in as given, so callers pass markup they built
    // from escaped pieces.
    return "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           escapeHtml(title) +
           "</title>\n<style>\n"
           "body{font-family:sans-serif;background:#2b2b2b;color:#eee;display:flex;justify-content:center;"
           "padding:40px 12px;margin:0}\n"
           "main{background:#3a3a3a;border-radius:12px;padding:24px 28px;max-width:420px;width:100%}\n"
           "h1{font-size:22px;margin:0 0 16px}\n"
           "table{width:100%;border-collapse:collapse;margin-bottom:20px}\n"
           "th{text-align:left;color:#aaa;font-weight:normal;padding:6px 0}\n"
           "td{text-align:right;padding:6px 0}\n"
           "button{width:100%;height:48px;border:0;border-radius:8px;background:#f5c400;color:#222;"
           "font-size:18px;cursor:pointer}\n"
           ".paid{color:#1abb1d;font-size:18px;text-align:center}\n"
           "</style>\n</head>\n<body>\n<main>\n" +
           body + "</main>\n</body>\n</html>\n";
}

std::string row(std::string_view label, std::string_view value) {
    return "<tr><th>" + escapeHtml(label) + "</th><td>" + escapeHtml(value) + "</td></tr>\n";
}

} // namespace

std::string paymentPageHtml(const PaymentPageView& view) {
    std::string body = "<h1>Nimbrel加速器 · 订单支付</h1>\n<table>\n";
    body += row("订单号", std::to_string(view.orderNumber));
    body += row("账号", view.email);
    body += row("卡类型", cardName(view.card));
    body += row("支付方式", paymentLabel(view.method));
    // The amount is whole yuan: 30 becomes "30元".
    body += row("金额", std::to_string(view.amount) + "元");
    body += row("到期时间", view.dueDateText);
    body += "</table>\n";
    // A paid order gets the notice instead of the form, so its page shows no confirm button.
    if (view.paid) {
        body += "<p class=\"paid\">支付成功，会员时间已延长。</p>\n";
    } else {
        body += "<form method=\"post\" action=\"" + escapeHtml(view.confirmPath) +
                "\">\n<button type=\"submit\">确认支付</button>\n</form>\n";
    }
    return pageShell("订单支付", body);
}

std::string orderNotFoundHtml() {
    return pageShell("订单不存在", "<h1>订单不存在</h1>\n<p>请在客户端重新创建订单。</p>\n");
}

} // namespace nimbrel::server
