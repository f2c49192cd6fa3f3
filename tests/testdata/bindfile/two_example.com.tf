resource "zarvok_dns_zone" "example2-com" {
  name   = "example2-com"
  zone   = "example2.com."
  public = true
}

#  serial  refresh  retry  expire  minimum
resource "zarvok_dns_recordset" "example2-com-SOA" {
  zone_id = zarvok_dns_zone.example2-com.id
  name    = "example2.com."
  type    = "SOA"
  ttl     = "600"
  data    = ["ns1.example2.com. nsadmin.example2.com. 2013091101 7200 3600 2419200 10800"]
}

resource "zarvok_dns_recordset" "ipv4-example2-com-A" {
  zone_id = zarvok_dns_zone.example2-com.id
  name    = "ipv4.example2.com."
  type    = "A"
  ttl     = "300"
  data    = ["192.0.0.1"]
}

resource "zarvok_dns_recordset" "ipv6-example2-com-AAAA" {
  zone_id = zarvok_dns_zone.example2-com.id
  name    = "ipv6.example2.com."
  type    = "AAAA"
  ttl     = "300"
  data    = ["fd00::1"]
}

resource "zarvok_dns_recordset" "cname-example2-com-CNAME" {
  zone_id = zarvok_dns_zone.example2-com.id
  name    = "cname.example2.com."
  type    = "CNAME"
  ttl     = "300"
  data    = ["example2.com."]
}

resource "zarvok_dns_recordset" "example2-com-MX" {
  zone_id = zarvok_dns_zone.example2-com.id
  name    = "example2.com."
  type    = "MX"
  ttl     = "300"
  data    = ["5 192.0.0.2.example2.com.", "10 192.0.0.3.example2.com."]
}

resource "zarvok_dns_recordset" "_http-_tcp-example2-com-SRV" {
  zone_id = zarvok_dns_zone.example2-com.id
  name    = "_http._tcp.example2.com."
  type    = "SRV"
  ttl     = "300"
  data    = ["10 0 80 192.0.0.4.example2.com.", "10 5 80 192.0.0.5.example2.com."]
}

resource "zarvok_dns_recordset" "example2-com-TXT" {
  zone_id = zarvok_dns_zone.example2-com.id
  name    = "example2.com."
  type    = "TXT"
  ttl     = "300"
  data    = ["\"abc\" \"def\""]
}

resource "zarvok_dns_recordset" "example2-com-SPF" {
  zone_id = zarvok_dns_zone.example2-com.id
  name    = "example2.com."
  type    = "SPF"
  ttl     = "300"
  data    = ["v=spf1 mx a"]
}

resource "zarvok_dns_recordset" "example2-com-NS" {
  zone_id = zarvok_dns_zone.example2-com.id
  name    = "example2.com."
  type    = "NS"
  ttl     = "300"
  data    = ["ns1.example2.com.", "ns2.example2.com."]
}

resource "zarvok_dns_recordset" "delegation-example2-com-NS" {
  zone_id = zarvok_dns_zone.example2-com.id
  name    = "delegation.example2.com."
  type    = "NS"
  ttl     = "300"
  data    = ["ns1.example2.com."]
}

resource "zarvok_dns_recordset" "_1-0-0-192-in-addr-arpa-PTR" {
  zone_id = zarvok_dns_zone.example2-com.id
  name    = "1.0.0.192.in-addr.arpa."
  type    = "PTR"
  ttl     = "300"
  data    = ["ipv4.example2.com."]
}
