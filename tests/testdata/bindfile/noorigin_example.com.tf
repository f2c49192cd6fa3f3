resource "zarvok_dns_zone" "example-com" {
  name   = "example-com"
  zone   = "example.com."
  public = true
}

#  serial  refresh  retry  expire  minimum
resource "zarvok_dns_recordset" "example-com-SOA" {
  zone_id = zarvok_dns_zone.example-com.id
  name    = "example.com."
  type    = "SOA"
  ttl     = "600"
  data    = ["ns1.example.com. nsadmin.example.com. 2013091101 7200 3600 2419200 10800"]
}

resource "zarvok_dns_recordset" "ipv4-example-com-A" {
  zone_id = zarvok_dns_zone.example-com.id
  name    = "ipv4.example.com."
  type    = "A"
  ttl     = "600"
  data    = ["192.0.0.1"]
}

resource "zarvok_dns_recordset" "ipv6-example-com-AAAA" {
  zone_id = zarvok_dns_zone.example-com.id
  name    = "ipv6.example.com."
  type    = "AAAA"
  ttl     = "600"
  data    = ["fd00::1"]
}

resource "zarvok_dns_recordset" "cname-example-com-CNAME" {
  zone_id = zarvok_dns_zone.example-com.id
  name    = "cname.example.com."
  type    = "CNAME"
  ttl     = "600"
  data    = ["example.com."]
}

resource "zarvok_dns_recordset" "example-com-MX" {
  zone_id = zarvok_dns_zone.example-com.id
  name    = "example.com."
  type    = "MX"
  ttl     = "600"
  data    = ["5 192.0.0.2.example.com.", "10 192.0.0.3.example.com."]
}

resource "zarvok_dns_recordset" "_http-_tcp-example-com-SRV" {
  zone_id = zarvok_dns_zone.example-com.id
  name    = "_http._tcp.example.com."
  type    = "SRV"
  ttl     = "600"
  data    = ["10 0 80 192.0.0.4.example.com.", "10 5 80 192.0.0.5.example.com."]
}

resource "zarvok_dns_recordset" "example-com-TXT" {
  zone_id = zarvok_dns_zone.example-com.id
  name    = "example.com."
  type    = "TXT"
  ttl     = "600"
  data    = ["\"abc\" \"def\""]
}

resource "zarvok_dns_recordset" "example-com-SPF" {
  zone_id = zarvok_dns_zone.example-com.id
  name    = "example.com."
  type    = "SPF"
  ttl     = "600"
  data    = ["v=spf1 mx a"]
}

resource "zarvok_dns_recordset" "example-com-NS" {
  zone_id = zarvok_dns_zone.example-com.id
  name    = "example.com."
  type    = "NS"
  ttl     = "600"
  data    = ["ns1.example.com.", "ns2.example.com."]
}

resource "zarvok_dns_recordset" "_1-0-0-192-in-addr-arpa-PTR" {
  zone_id = zarvok_dns_zone.example-com.id
  name    = "1.0.0.192.in-addr.arpa."
  type    = "PTR"
  ttl     = "600"
  data    = ["ipv4.example.com."]
}
